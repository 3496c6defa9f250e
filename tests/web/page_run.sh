#!/usr/bin/env bash
# Builds the browser page's site and runs its tests: the page's clock against the native one
# (node, tests/web/smooth_clock_test.cjs) and the page in headless Chromium (tests/web/page_test.cjs).
# Needs Debian's chromium and emscripten, libsndfile's headers (the native decoder the test
# compares with) and the npm packages (`npm ci`).
# Usage: tests/web/page_run.sh [output folder, default build-web/page-tests]
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$root/build-web/page-tests}"
mkdir -p "$out"
# emcc's optimiser needs acorn, which Debian ships under /usr/share/nodejs.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
"$root/tools/build-web-page.sh" "$out/site" >/dev/null
# The site with a stand-in program, and the same without its wasm.
rm -rf "$out/site-program" "$out/site-no-wasm"
cp -r "$out/site" "$out/site-program"
em++ -std=c++20 -O0 "$root/tests/web/page_program_stub.cpp" -o "$out/site-program/lumox.js"
cp -r "$out/site" "$out/site-no-wasm"
cp "$out/site-program/lumox.js" "$out/site-no-wasm/"
# The native SmoothClock for node, against the page's twin.
em++ -std=c++20 -O1 -fexceptions -I "$root/src" "$root/tests/web/smooth_clock_twin.cpp" \
     "$root/src/main/music/smooth_clock.cpp" "$root/src/main/music/playback_position.cpp" \
     -sENVIRONMENT=node -o "$out/smooth_clock_twin.js"
g++ -std=c++20 -O1 "$root/tests/web/native_decode_head.cpp" -lsndfile -o "$out/native_decode_head"
# Node 18 and later run emscripten 3.1.6's JS only without their own fetch. Each test file is
# bounded as a whole (its browser and server with it), so a stuck page fails the run.
timeout --kill-after=15 120 node --no-experimental-fetch --test-reporter=spec \
  "$root/tests/web/smooth_clock_test.cjs" "$out"
timeout --kill-after=15 600 node --test-reporter=spec "$root/tests/web/page_test.cjs" "$out"
