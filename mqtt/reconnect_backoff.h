#pragma once
// Delays between connection attempts: doubling from `first` up to `limit`,
// each spread by +-20 % so that many mounts that lost one broker together do
// not all knock on it in the same instant when it comes back.
#include <algorithm>
#include <chrono>
#include <random>

class ReconnectBackoff {
 public:
  ReconnectBackoff(std::chrono::milliseconds first, std::chrono::milliseconds limit)
      : first_(first), limit_(limit), next_(first), random_(std::random_device{}()) {}

  std::chrono::milliseconds next() {
    const auto base = next_;
    next_ = std::min(next_ * 2, limit_);
    std::uniform_real_distribution<double> spread(0.8, 1.2);
    return std::chrono::milliseconds(
        static_cast<long long>(static_cast<double>(base.count()) * spread(random_)));
  }
  void reset() { next_ = first_; }

 private:
  std::chrono::milliseconds first_, limit_, next_;
  std::minstd_rand random_;
};
