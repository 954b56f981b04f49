#include "engine/realtime.h"

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

bool MayLockMemory() {
  rlimit limit{};
  return geteuid() == 0 || (getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY);
}

}  // namespace

RealtimeOutcome EnterRealtime(bool wanted, int priority, std::ostream& diagnostics) {
  RealtimeOutcome outcome;
  outcome.policy = "normal (SCHED_OTHER)";
  if (!wanted) return outcome;
  // Under RLIMIT_RTPRIO (and without CAP_SYS_NICE) only priorities up to the
  // limit are allowed: ask for no more than that.
  rlimit limit{};
  if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur > 0)
    priority = std::min(priority, static_cast<int>(limit.rlim_cur));
  sched_param parameters{};
  parameters.sched_priority = priority;
  const int error = pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters);
  if (error != 0) {
    diagnostics << "stepper-panel: the step engine runs at normal priority (SCHED_FIFO: "
                << std::strerror(error) << "); for steadier steps allow real-time priority: an 'rtprio "
                << priority
                << "' line for the operator's group in /etc/security/limits.d/, or "
                   "`sudo setcap cap_sys_nice+ep` on the program (see README, Real-time priority)\n";
    return outcome;
  }
  outcome.fifo = true;
  outcome.priority = priority;
  // MCL_ONFAULT locks pages as they are first touched instead of populating
  // every mapping at once (each thread's 8 MB stack, the GUI's caches): the
  // engine's working set stays in memory without the window's resident size
  // growing by tens of megabytes.
  outcome.memoryLocked = MayLockMemory() && mlockall(MCL_CURRENT | MCL_FUTURE | MCL_ONFAULT) == 0;
  outcome.policy = "SCHED_FIFO priority " + std::to_string(priority) +
                   (outcome.memoryLocked ? ", memory locked" : ", memory not locked (RLIMIT_MEMLOCK)");
  return outcome;
}
