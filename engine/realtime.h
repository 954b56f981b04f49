#pragma once
// Real-time priority for the calling thread where the process may have it,
// never required: SCHED_FIFO when RLIMIT_RTPRIO allows it (a limits.d entry
// for the operator's group) or the program file has CAP_SYS_NICE (setcap);
// otherwise the normal policy and one line on `diagnostics` saying how to get
// more. The program never needs root for this.
#include <ostream>
#include <string>

struct RealtimeOutcome {
  bool fifo = false;
  int priority = 0;
  bool memoryLocked = false;
  // "SCHED_FIFO priority 40, memory locked" or "normal (SCHED_OTHER)".
  std::string policy;
};

// Tries SCHED_FIFO at `priority` (or the highest RLIMIT_RTPRIO allows, if
// lower) for the calling thread; with it, locks the process's memory as it
// is touched (mlockall with MCL_ONFAULT) when RLIMIT_MEMLOCK allows. With
// `wanted` false, stays at the normal policy without a word (benchmarks
// compare both).
RealtimeOutcome EnterRealtime(bool wanted, int priority, std::ostream& diagnostics);
