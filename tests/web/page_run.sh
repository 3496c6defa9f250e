#!/usr/bin/env bash
# Builds the browser page's site and runs its tests in headless Chromium (tests/web/page_test.cjs).
# Needs Debian's chromium and emscripten, libsndfile's headers (for the native decoder the test compares with)
# and the npm packages (`npm ci`).
# Usage: tests/web/page_run.sh [output folder, default build-web/page-tests]
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$root/build-web/page-tests}"
mkdir -p "$out"
"$root/tools/build-web-page.sh" "$out/site" >/dev/null
# The site with a stand-in program, and the same without its wasm.
rm -rf "$out/site-program" "$out/site-no-wasm"
cp -r "$out/site" "$out/site-program"
em++ -std=c++20 -O0 "$root/tests/web/page_program_stub.cpp" -o "$out/site-program/lumox.js"
cp -r "$out/site" "$out/site-no-wasm"
cp "$out/site-program/lumox.js" "$out/site-no-wasm/"
g++ -std=c++20 -O1 "$root/tests/web/native_decode_head.cpp" -lsndfile -o "$out/native_decode_head"
node --test-reporter=spec "$root/tests/web/page_test.cjs" "$out"
