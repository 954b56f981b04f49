/*
 * Keeps one optional lease per axis, and checks and shapes jog requests before the controller
 * grants them. A request is first checked as a zero-step move on its axis, so an unknown axis gets
 * the same answer a move would get. Then its speed and lease are checked, and JogTaken reports
 * what will be taken.
 */
#include "control/jogging.h"

#include "model/panel_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

std::optional<Jogging::Lease> Jogging::grant(int axis, Lease lease) {
  std::optional<Lease> replaced;
  // A renewal by the same client replaces the lease but returns nothing, so only another client's
  // lease is reported as taken over.
  if (leases_[axis] && leases_[axis]->client != lease.client) replaced = leases_[axis];
  leases_[axis] = std::move(lease);
  return replaced;
}

std::optional<Jogging::Lease> Jogging::end(int axis) { return std::exchange(leases_[axis], std::nullopt); }

std::string JogProblem(const JogRequest& request, const MotionStatus& status) {
  MoveRequest move;
  move.axis = request.axis;
  move.steps = 0;
  std::string problem = MoveProblem(move, status);  // The axis's name, as moveTo says it.
  if (!problem.empty()) return problem;
  if (!std::isfinite(request.speed)) return "\"speed\" must be a finite number of degrees per second";
  if (request.lease.count() <= 0) return "\"lease\" must be a number of milliseconds above 0";
  return {};
}

JogResult JogTaken(const JogRequest& request, const MotionStatus& status) {
  JogResult result;
  const AxisStatus& axis = *AxisNamed(status, request.axis);
  result.axis = AxisKey(status, axis);
  result.lease = std::min(request.lease, Jogging::kMaxLease);
  result.speed = request.speed;
  // Without a profile, the reported speed is one step a tick. At 1.8 degrees a step and 50 ms
  // ticks, that is 1.8 × 1000 / 50 = 36 degrees a second, signed as asked.
  if (!status.profiled && request.speed != 0)
    result.speed = std::copysign(axis.degreesPerStep * 1000.0 / PanelModel::kStepIntervalMs, request.speed);
  // A zero speed ends the jog, so no lease is reported.
  if (request.speed == 0) result.lease = {};
  return result;
}
