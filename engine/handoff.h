#pragma once
// Hands batches from one thread to another without a lock: the producer
// adds to what the consumer has not taken yet, the consumer takes it all.
// Neither side ever waits for the other, so a slow consumer (the GUI thread
// in a long repaint) cannot hold up the producer (the engine thread), and
// the reverse. One producer thread and one consumer thread.
#include <atomic>
#include <memory>
#include <utility>

// Batch: movable, with `void merge(Batch&& later)` appending a later batch.
template <typename Batch>
class Handoff {
 public:
  Handoff() = default;
  Handoff(const Handoff&) = delete;
  Handoff& operator=(const Handoff&) = delete;
  ~Handoff() { delete ready_.load(std::memory_order_acquire); }

  // Producer: `fresh` joins whatever is still waiting. Only the producer
  // stores a batch and only after taking back the one in the slot, so the
  // slot is empty when it stores; the consumer at worst finds it empty
  // meanwhile and is woken again by the producer's next signal.
  void put(Batch&& fresh) {
    Batch* waiting = ready_.exchange(nullptr, std::memory_order_acq_rel);
    if (waiting != nullptr)
      waiting->merge(std::move(fresh));
    else
      waiting = new Batch(std::move(fresh));
    ready_.store(waiting, std::memory_order_release);
  }

  // Consumer: everything put since the last take, or null.
  std::unique_ptr<Batch> take() {
    return std::unique_ptr<Batch>(ready_.exchange(nullptr, std::memory_order_acq_rel));
  }

 private:
  std::atomic<Batch*> ready_{nullptr};
};

// A wake-up another thread can wait on with poll(): an eventfd. Signalling
// is one write(2) of a counter and never blocks, whatever the other side does.
class Wakeup {
 public:
  Wakeup();
  ~Wakeup();
  Wakeup(const Wakeup&) = delete;
  Wakeup& operator=(const Wakeup&) = delete;

  void signal() const;
  // Clears the signal; call before taking what it announced, so a signal
  // given after the take is not lost.
  void clear() const;
  // Readable (POLLIN) while signalled.
  int fd() const { return fd_; }

 private:
  int fd_;
};
