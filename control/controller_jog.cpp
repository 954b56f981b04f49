// Hold-to-jog on the controller: leases granted, renewed and ended, the
// jogged axes set off and stopped, and every end announced.
#include <cmath>

#include "control/controller.h"
#include "model/conversions.h"

namespace {
constexpr const char* kAxisKeys[2] = {"horizontal", "vertical"};
}  // namespace

void Controller::jog(Axis& axis, const std::string& client, double stepsPerSecond,
                     std::chrono::milliseconds lease) {
  const int index = indexOf(axis);
  if (stepsPerSecond == 0 || !std::isfinite(stepsPerSecond)) {
    endJog(index, "released");
    return;
  }
  Jogging::Lease next{client, stepsPerSecond > 0 ? 1 : -1, std::abs(stepsPerSecond),
                      clock_.sinceStart() + std::min(lease, Jogging::kMaxLease)};
  const std::optional<Jogging::Lease>& held = jogging_.lease(index);
  // A renewal of the same motion only moves the lease's end.
  const bool renewal =
      held && held->direction == next.direction && held->stepsPerSecond == next.stepsPerSecond;
  if (const auto replaced = jogging_.grant(index, std::move(next)))
    changes_.jogEnded({kAxisKeys[index], replaced->client, "taken over"});
  if (!renewal) jogOn(index);
}

void Controller::endJogsOf(const std::string& client) {
  for (int index = 0; index < 2; ++index)
    if (jogging_.lease(index) && jogging_.lease(index)->client == client) endJog(index, "disconnected");
}

void Controller::jogTick() {
  for (int index = 0; index < 2; ++index) {
    if (jogging_.expired(index, clock_.sinceStart()))
      endJog(index, "expired");
    else if (!motion_ && jogging_.lease(index) && axisAt(index).atRest())
      jogOn(index);
  }
}

void Controller::jogOn(int index) {
  Axis& axis = axisAt(index);
  const Jogging::Lease& lease = *jogging_.lease(index);
  if (motion_) {
    // Towards the end of the travel, no faster than the lease's speed: the
    // planner ramps up, and down again at the limit or when the lease ends.
    axis.commandField().setText(NumberText(lease.direction > 0 ? 32767 : -32768));
    if (!axis.accepts()) return;
    const double degrees = axis.profile()->degreesOf(lease.stepsPerSecond);
    axisButton(axis, degrees, clock_.sinceStart());
    return;
  }
  // One step a tick: the next step, within the limits the field keeps.
  axis.commandField().setText(NumberText(axis.actual().whole() + lease.direction));
  if (!axis.accepts()) return;
  axisButton(axis, std::nullopt, clock_.sinceStart());
}

void Controller::endJog(int index, const char* reason) {
  const std::optional<Jogging::Lease> ended = jogging_.end(index);
  if (!ended) return;
  Axis& axis = axisAt(index);
  if (motion_)
    motion_->stop(axis);
  else
    axis.stopAt(axis.actual().whole());
  changes_.jogEnded({kAxisKeys[index], ended->client, reason});
  noteArrivals();
}
