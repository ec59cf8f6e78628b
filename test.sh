#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test headless twice: in the sanitizer tree
# (built with clang), and in the optimised tree (g++), where the program runs on its own
# small-block heap. Ends with how long each tree took to build and to test.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps

timings=()
# Runs a step and notes its wall time under a label for the summary at the end.
timed() {
  local label=$1 start=$SECONDS
  shift
  "$@"
  timings+=("$(printf '%-22s %3dm%02ds' "$label" $(((SECONDS - start) / 60)) $(((SECONDS - start) % 60)))")
}
summary() {
  echo
  echo "test.sh times:"
  printf '  %s\n' "${timings[@]}"
}
trap summary EXIT

build=build/asan
scripts/configure-asan
timed "sanitizer tree build" cmake --build "$build"

export SDL_VIDEODRIVER=offscreen
export ALSOFT_DRIVERS=null
# LeakSanitizer's tracer takes some blocks of the driver's dynamic thread-local storage for a
# header of an older C library and crashes scanning the range it reads from them, at exit, after
# every case has passed; where the blocks land moves with any allocation, so the crash comes and
# goes with unrelated changes. The project's own thread-locals live in the executables' static
# storage, which the leak check still scans.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# A test that fails is run once more, and its first failure stays in the log: LeakSanitizer's
# tracer has been seen to crash at exit after every case of an executable had passed, and the
# loop tests count waits that a busy machine can starve.
timed "sanitizer tree tests" ctest --test-dir "$build" --output-on-failure --timeout 600 -j "$(nproc)" \
  --repeat until-pass:2

# The sanitizers bring their own allocator; the optimised tree runs the same tests on the one the
# program ships with.
release=build/release
cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMAHJONGG_TESTS=ON >/dev/null
timed "optimised tree build" cmake --build "$release"
timed "optimised tree tests" ctest --test-dir "$release" --output-on-failure --timeout 600 -j "$(nproc)" \
  --repeat until-pass:2
