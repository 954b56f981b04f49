#!/usr/bin/env bash
# Builds stepper-panel and runs every test:
#   1. the test suite through CTest (unit tests, golden batch scripts, the
#      window offscreen and under Xvfb, the port trace, real sound, the package);
#   2. the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. the engine and window tests built with ThreadSanitizer;
#   4. the fuzz targets, a bounded run each (FUZZ_SECONDS, default 60);
#   5. clang-tidy with the checked-in configuration;
#   6. the arm64 package cross-built, its tests under qemu-user, and the
#      package installed into a minimal Debian 12 arm64 root and run there
#      (tests/arm64/check.sh).
# scripts/test.sh --quick runs the first stage only.
# Every ctest run below gives the tests a sentinel home and fails if anything
# was written into it (tests/test_home.cmake): tests never touch the user's files.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
stepper_install run package arm64 test
stepper_install_test_locale
jobs=$(nproc)

stage() { printf '\n=== %s\n' "$*"; }

stage "build and test"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
[[ ${1:-} == --quick ]] && exit 0

stage "sanitizers: AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DSTEPPER_SANITIZE=ON
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

stage "ThreadSanitizer: the engine thread and the window"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DSTEPPER_TSAN=ON
cmake --build build-tsan -j "$jobs" --target engine_tests window_tests sounds
# Qt is not built with ThreadSanitizer: what its own thread pool does (image
# scaling) is invisible to it and would be reported falsely, so accesses made
# inside Qt's libraries are ignored; every access in this project's code is checked.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1" \
  ctest --test-dir build-tsan --output-on-failure -R '^(Engine|EngineAccess|ChangeBatch)\.|^window_tests$'

stage "fuzzing (libFuzzer)"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DSTEPPER_FUZZ=ON -DSTEPPER_WINDOW=OFF -DSTEPPER_TESTS=OFF
cmake --build build-fuzz -j "$jobs" --target fuzz_read_number fuzz_script
for target in read_number script; do
  scratch=$(mktemp -d)
  # The script reader starts from the golden scripts themselves.
  seeds=fuzz/corpus/$target
  [[ $target == script ]] && seeds=tests/golden
  build-fuzz/fuzz_$target -max_total_time="${FUZZ_SECONDS:-60}" -max_len=512 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/crash-$target-" "$scratch" "$seeds" 2>&1 | tail -n 3
  rm -rf "$scratch"
done

stage "clang-tidy"
git ls-files '*.cpp' | grep -v '^tests/' | xargs run-clang-tidy -quiet -p build >build/clang-tidy.log 2>&1 ||
  { grep -E 'warning:|error:' build/clang-tidy.log; exit 1; }
echo "clang-tidy: no findings"

stage "arm64: the package, its tests under qemu-user, its install into a Debian 12 arm64 root"
tests/arm64/check.sh
