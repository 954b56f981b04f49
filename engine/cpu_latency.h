#pragma once
// A request that the processors stay out of deep idle states while motor
// steps are timed: waking from them costs tens of microseconds on each step
// (twice the step error measured on a virtual machine's halt-polling idle).
// The request holds while the file stays open, and costs power, so it is made
// only while an axis moves. /dev/cpu_dma_latency is root's unless a udev rule
// grants it; without access the engine runs as before, without a word.
class CpuLatencyRequest {
 public:
  CpuLatencyRequest() = default;
  CpuLatencyRequest(const CpuLatencyRequest&) = delete;
  CpuLatencyRequest& operator=(const CpuLatencyRequest&) = delete;
  ~CpuLatencyRequest() { hold(false); }

  // Makes the request (true) or withdraws it (false); repeats are free.
  void hold(bool wanted);
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  bool refused_ = false;  // Opening failed once: not tried again.
};
