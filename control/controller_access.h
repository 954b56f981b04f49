#pragma once
// The controller as every front-end drives it: by external names, with one
// stream of changes, on the thread that owns it. This is also the event
// boundary: an error that escapes a handler (error 999) is announced on the
// change stream, then passed on to the caller, which ends the program.
#include "control/controller.h"
#include "control/panel_access.h"

class ControllerAccess : public PanelAccess {
 public:
  explicit ControllerAccess(Controller& controller) : controller_(controller) {}

  CommandStatus click(std::string_view element) override;
  CommandStatus type(std::string_view element, std::string_view text) override;
  std::optional<ElementView> show(std::string_view element) const override;
  std::optional<StateView> state(std::string_view variable) const override;
  std::vector<ElementView> panel() const override;
  std::vector<std::string> stateNames() const override;
  MotionStatus motionStatus() const override { return controller_.motionStatus(); }
  CommandStatus moveTo(const MoveRequest& request, MoveResult& result) override;
  CommandStatus jog(const JogRequest& request, JogResult& result) override;
  void endJogsOf(const std::string& client) override;
  int subscribe(Listener listener) override { return controller_.changes().subscribe(std::move(listener)); }
  void unsubscribe(int subscription) override { controller_.changes().unsubscribe(subscription); }

  // The controller's own events, at the same boundary.
  void start();
  void close();
  void stepTick();
  void statusTick();
  void motionTick(std::chrono::microseconds now);

  Controller& controller() { return controller_; }

 private:
  template <typename Handler>
  void guarded(Handler handler);

  Controller& controller_;
};
