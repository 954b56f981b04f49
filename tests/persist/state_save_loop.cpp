// The crash test's child: state_save_loop FILE FIRST writes the states
// FIRST, FIRST+1, ... to FILE through the keeper's own writer, as fast as it
// can, until it is killed. It prints "ready" once the first is written, so
// the kill always lands in the loop.
#include <cstdio>
#include <string>

#include "persist/durable_file.h"
#include "tests/persist/saved_states.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: state_save_loop FILE FIRST\n");
    return 2;
  }
  const std::string file = argv[1];
  for (long n = std::stol(argv[2]);; ++n) {
    std::string error;
    if (!WriteDurably(file, StateFileText(NumberedState(n)), error)) {
      std::fprintf(stderr, "state_save_loop: %s\n", error.c_str());
      return 1;
    }
    if (n == std::stol(argv[2])) {
      std::puts("ready");
      std::fflush(stdout);
    }
  }
}
