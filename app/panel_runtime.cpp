#include "app/panel_runtime.h"

#include <stdexcept>
#include <utility>

#include "app/mqtt_service.h"
#include "app/state_choice.h"
#include "app/web_service.h"
#include "io/system_calls.h"

PanelRuntime::PanelRuntime(const Options& options, Front front, std::ostream& diagnostics,
                           const EngineSettings& engine)
    : front_(std::move(front)), diagnostics_(diagnostics), options_(options) {
  std::string error;
  port_ =
      PortStack::Make({options_.port, options_.tracePath}, clock_, RealSystemCalls(), diagnostics_, error);
  if (!port_) throw std::runtime_error(error);
  std::string warning;
  const StateSettings state = StateSettingsFor(options_, warning);
  if (!warning.empty() && front_.say) front_.say(warning);
  EngineSettings settings = engine;
  settings.profile = options_.mount ? &*options_.mount : nullptr;
  // The keeper lives on the engine thread, beside the controller it keeps.
  settings.afterStart = [this, state](Controller& controller) {
    keeper_ = StartKeeping(controller, clock_, state, front_.say);
  };
  engine_ = std::make_unique<Engine>(port_->output(), clock_, settings, diagnostics_);
  access_ = std::make_unique<EngineAccess>(*engine_, front_.firstPlayer, front_.secondPlayer);
  access_->subscribe([this](const PanelChange& change) { heard(change); });
  // However the panel closes, the rest of the shutdown follows in order
  // (after a fatal error, once the error has been reported).
  access_->onClosed([this] {
    if (!fatal_) shutdown(status_);
  });
  if (options_.serve) services_.push_back(MakeWebService(*access_, options_, diagnostics_));
  if (options_.mqtt) {
    auto mqtt = MakeMqttService(*access_, *options_.mqtt, error);
    if (!mqtt) throw std::runtime_error(error);
    services_.push_back(std::move(mqtt));
  }

  afterFatal_.setSingleShot(true);
  afterFatal_.setInterval(0);
  QObject::connect(&afterFatal_, &QTimer::timeout, [this] { fatalShutdown(); });
  nextDelivery_.setSingleShot(true);
  QObject::connect(&nextDelivery_, &QTimer::timeout, [this] { deliverChanges(); });
  changesReady_ = std::make_unique<QSocketNotifier>(access_->changesFd(), QSocketNotifier::Read);
  QObject::connect(changesReady_.get(), &QSocketNotifier::activated, [this] { deliverChanges(); });
}

PanelRuntime::~PanelRuntime() {
  // Services observe the panel and go first; the engine thread ends before
  // the port and the players it uses go.
  for (auto service = services_.rbegin(); service != services_.rend(); ++service) (*service)->stop();
  services_.clear();
  changesReady_.reset();
  engine_->stop();
  // Made on the engine thread, which has ended: the keeper goes before the
  // controller it observes, the access before the engine, the engine before
  // the port.
  keeper_.reset();
  access_.reset();
  engine_.reset();
  port_.reset();
}

void PanelRuntime::addService(std::unique_ptr<Service> service) { services_.push_back(std::move(service)); }

bool PanelRuntime::start() {
  if (!access_->start()) {
    // The fatal change has been heard; no client is there yet to tell.
    afterFatal_.stop();
    fatalShutdown();
    return false;
  }
  started_ = true;
  ServiceStart context;
  // Start-up has returned, and with it the restore: the flag is settled.
  if (keeper_ && keeper_->positionsAreEstimates()) context.estimateNotice = keeper_->estimateNotice();
  for (const auto& service : services_) {
    std::string error;
    if (!service->start(context, error)) {
      diagnostics_ << "stepper-panel: " << error << '\n';
      status_ = 2;
      return false;
    }
  }
  return true;
}

void PanelRuntime::shutdown(int status) {
  if (shuttingDown_) return;
  shuttingDown_ = true;
  if (status_ == 0) status_ = status;
  access_->refuseCommands();
  for (const auto& service : services_) service->stopAccepting();
  for (const auto& service : services_) service->tellClients();
  if (!access_->ended()) access_->close();
  for (const auto& service : services_) service->sayGoodbye();
  for (auto service = services_.rbegin(); service != services_.rend(); ++service) (*service)->stop();
  if (front_.exit) front_.exit(status_);
}

void PanelRuntime::heard(const PanelChange& change) {
  if (change.kind != PanelChange::Kind::Fatal || fatal_) return;
  diagnostics_ << "stepper-panel: error " << change.errorNumber << ": " << change.errorMessage << '\n';
  fatal_ = ProgramError(change.errorNumber, change.errorMessage);
  status_ = 1;
  // The next turn of the loop, once every client has had the change too.
  if (started_) afterFatal_.start();
}

void PanelRuntime::fatalShutdown() {
  if (shuttingDown_ || !fatal_) return;
  for (const auto& service : services_) service->tellClients();
  if (front_.reportFatal) front_.reportFatal(*fatal_);
  shutdown(1);
}

void PanelRuntime::deliverChanges() {
  const auto now = std::chrono::steady_clock::now();
  const auto since = now - lastDelivery_;
  if (since < front_.deliveryInterval) {
    // The notifier stays quiet until the next delivery (it would fire again at once).
    changesReady_->setEnabled(false);
    if (!nextDelivery_.isActive())
      nextDelivery_.start(
          std::chrono::duration_cast<std::chrono::milliseconds>(front_.deliveryInterval - since));
    return;
  }
  lastDelivery_ = now;
  changesReady_->setEnabled(true);
  access_->deliver();
}
