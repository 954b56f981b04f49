#include "window/arrow_hold.h"

namespace {
// Degrees a second asked for: the mount profile's top speed cuts it;
// without a profile the axis makes one step a tick whatever is asked.
constexpr double kJogSpeed = 1e4;
}  // namespace

ArrowHold::ArrowHold(QString axis, int direction, QObject* parent)
    : QObject(parent), axis_(std::move(axis)), direction_(direction) {
  hold_.setSingleShot(true);
  hold_.setInterval(kHoldMs);
  renew_.setInterval(kRenewMs);
  connect(&hold_, &QTimer::timeout, this, [this] {
    jogging_ = true;
    emit jog(axis_, direction_ * kJogSpeed);
    renew_.start();
  });
  connect(&renew_, &QTimer::timeout, this, [this] { emit jog(axis_, direction_ * kJogSpeed); });
}

void ArrowHold::press() {
  release();
  hold_.start();
}

bool ArrowHold::release() {
  hold_.stop();
  renew_.stop();
  if (!jogging_) return false;
  jogging_ = false;
  emit jog(axis_, 0);
  return true;
}
