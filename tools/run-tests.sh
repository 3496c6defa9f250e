#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite:
#   1. the unit and audio tests under AddressSanitizer + UndefinedBehaviorSanitizer;
#   2. each fuzz target for a short bounded run (LUMOX_FUZZ_SECONDS, default 60);
#   3. every test (unit, GPU on lavapipe, window tests under their own Xvfb).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
"$here/tools/setup-debian.sh"

# No sound card on build machines: SDL's dummy driver plays in real time into nothing.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

echo "== build (RelWithDebInfo)"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j "$jobs"

echo "== unit tests under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S "$here" -B "$here/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMOX_SANITIZE=ON \
      -DLUMOX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$here/build-asan" -j "$jobs"
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="print_stacktrace=1" \
  ctest --test-dir "$here/build-asan" --output-on-failure -j "$jobs" -L "unit|audio"

if [ -x "$here/tools/run-fuzzers.sh" ]; then
  echo "== fuzzing"
  "$here/tools/run-fuzzers.sh" "${LUMOX_FUZZ_SECONDS:-60}"
fi

# Last, so its summary closes the output.
echo "== every test (unit, GPU on lavapipe, window tests under Xvfb)"
ctest --test-dir "$here/build" --output-on-failure -j "$jobs"
