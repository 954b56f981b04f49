// Long random operator sessions on the virtual clock with every invariant
// checked: long_run HOURS [SEEDS]. Prints the figures and any violation.
#include <chrono>
#include <cstdio>
#include <string>

#include "tests/support/random_session.h"

// Runs SEEDS random sessions of HOURS virtual hours each (defaults 4 and 24) and adds up their
// figures across all sessions.
int main(int argc, char** argv) {
  const double hours = argc > 1 ? std::stod(argv[1]) : 24;
  const int seeds = argc > 2 ? std::stoi(argv[2]) : 4;
  long writes = 0, positions = 0, actions = 0, violations = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int seed = 1; seed <= seeds; ++seed) {
    // Session n gets seed 1000 + n, so the default run uses seeds 1001 to 1004, and each violation
    // line names the seed that produced it.
    const RandomSessionReport report = RunRandomSession(std::uint32_t(1000 + seed), hours);
    writes += report.portWrites;
    positions += report.positionsChecked;
    actions += report.actions;
    for (const std::string& v : report.violations)
      std::printf("violation (seed %d): %s\n", 1000 + seed, v.c_str());
    violations += long(report.violations.size());
  }
  // Wall-clock seconds for the whole run, set beside the virtual hours.
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "long run: %d sessions x %.0f virtual hours, %ld actions, %ld port writes and %ld positions "
      "checked in %.1f s: %ld violations (goal: 0)\n",
      seeds, hours, actions, writes, positions, wall, violations);
  // The exit status is 1 if any session reported a violation.
  return violations == 0 ? 0 : 1;
}
