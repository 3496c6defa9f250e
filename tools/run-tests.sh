#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite:
#   1. the unit and audio tests under AddressSanitizer + UndefinedBehaviorSanitizer;
#   2. each fuzz target for a short bounded run (LUMOX_FUZZ_SECONDS, default 60);
#   3. every test (unit, GPU on lavapipe, window tests under their own Xvfb);
#   4. the browser build and tests: the floor and engine built for WebAssembly with the floor's
#      unit tests under Node (tools/build-web.sh; seconds once its library cache is warm), the
#      site's gzip size against its budgets (tools/web-sizes.sh), the
#      WebGPU binding's tests, built with emscripten and run in headless Chromium
#      (tests/web/run.sh), and the page's tests, its clock, start screen, keys and links in
#      headless Chromium (tests/web/page_run.sh, about a minute);
#   5. with --windows, or whenever build-windows/ exists: the Windows build (tools/build-windows.sh;
#      seconds once its library cache is warm) and its smoke test under Wine;
#   6. THIRD-PARTY.md against the libraries both builds use (tools/check-third-party.sh).
# Every stage prints how long it took.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
windows=0
if [ "${1:-}" = "--windows" ] || [ -d "$here/build-windows/lumox-windows-x64" ]; then windows=1; fi

stage_name=""
stage_start=0
stage() {  # stage <name>: ends the previous stage with its time, starts the next
  if [ -n "$stage_name" ]; then
    echo "-- $stage_name took $(($(date +%s) - stage_start)) s"
  fi
  stage_name="$1"
  stage_start="$(date +%s)"
  [ -n "$stage_name" ] && echo "== $stage_name"
  return 0
}

stage "set-up"
"$here/tools/setup-debian.sh"

# No sound card on build machines: SDL's dummy driver plays in real time into nothing.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

stage "build (RelWithDebInfo)"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j "$jobs"

stage "unit tests under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S "$here" -B "$here/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMOX_SANITIZE=ON \
      -DLUMOX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$here/build-asan" -j "$jobs"
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="print_stacktrace=1" \
  ctest --test-dir "$here/build-asan" --output-on-failure -j "$jobs" -L "unit|audio"

if [ -x "$here/tools/run-fuzzers.sh" ]; then
  stage "fuzzing"
  "$here/tools/run-fuzzers.sh" "${LUMOX_FUZZ_SECONDS:-60}"
fi

stage "every test (unit, GPU on lavapipe, window tests under Xvfb)"
ctest --test-dir "$here/build" --output-on-failure -j "$jobs"

stage "browser build (emscripten; the floor's unit tests under Node)"
"$here/tools/build-web.sh"
# The site's download against its budgets (fails when over).
"$here/tools/web-sizes.sh"

stage "browser tests (emscripten, headless Chromium)"
"$here/tests/web/run.sh" "$here/build-web/tests"
"$here/tests/web/page_run.sh" "$here/build-web/page-tests"

if [ "$windows" -eq 1 ]; then
  stage "Windows build (mingw-w64)"
  "$here/tools/build-windows.sh"
  stage "Windows smoke test (Wine)"
  "$here/tests/windows/smoke.sh" "$here/build-windows/lumox-windows-x64" "$here/build/bin/lumox"
fi

stage "third-party notices"
"$here/tools/check-third-party.sh" "$here/build/bin/lumox"
stage ""
