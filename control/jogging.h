#pragma once
// Hold-to-jog: an axis moves while a client holds a lease on it, renewed by
// repeating the request, and stops by itself when the lease runs out, so a
// continuous motion always ends on its own (a released button, a closed
// page, a lost link). One lease per axis: the last client to ask wins, and
// the one it replaced is told.
#include <chrono>
#include <optional>
#include <string>

#include "control/motion_status.h"

struct JogRequest {
  std::string axis;    // "horizontal", "vertical", or the profile's name for one.
  double speed = 0;    // Degrees a second, signed by the direction; 0 ends the jog.
  std::string client;  // Who holds the lease (a connection, the window).
  // How long the jog goes on without a renewal; at most kMaxLease.
  std::chrono::milliseconds lease{500};
};

struct JogResult {
  std::string axis;                   // "horizontal" or "vertical".
  double speed = 0;                   // Degrees a second taken (cut to the axis's top speed).
  std::chrono::milliseconds lease{};  // Until it runs out, unless renewed.
  std::string replaced;               // The client whose lease this one took over, if any.
  std::string problem;                // Why the request was refused; empty when it was not.
};

// A jog came to an end: every client hears it, the lease's holder acts on it.
struct JogEnd {
  std::string axis;    // "horizontal" or "vertical".
  std::string client;  // Whose lease ended.
  std::string reason;  // "released", "expired", "taken over", "disconnected", "stopped", "commanded".
};

// The leases of both axes (0 horizontal, 1 vertical) on the controller's clock.
class Jogging {
 public:
  static constexpr std::chrono::milliseconds kMaxLease{500};

  struct Lease {
    std::string client;
    int direction = 0;          // +1 or -1.
    double stepsPerSecond = 0;  // Unsigned.
    std::chrono::microseconds expires{};
  };

  const std::optional<Lease>& lease(int axis) const { return leases_[axis]; }
  // Grants or renews `axis`'s lease; returns the lease it replaced, if it
  // was another client's.
  std::optional<Lease> grant(int axis, Lease lease);
  // Ends `axis`'s lease; returns it, if there was one.
  std::optional<Lease> end(int axis);
  // Whether `axis`'s lease ran out by `now`.
  bool expired(int axis, std::chrono::microseconds now) const {
    return leases_[axis] && now >= leases_[axis]->expires;
  }

 private:
  std::optional<Lease> leases_[2];
};

// Why `request` cannot be carried out on `status`'s axes; empty when it can.
std::string JogProblem(const JogRequest& request, const MotionStatus& status);
// What a valid `request` takes: its axis's key, the speed (without a
// profile, one step a tick in its direction) and the lease.
JogResult JogTaken(const JogRequest& request, const MotionStatus& status);
