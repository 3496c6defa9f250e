#!/usr/bin/env bash
# Builds and runs the browser tests of the WebGPU binding (src/engine/gpu/webgpu_web.js):
# the layout test (node only) and the smoke test in headless Chromium; then the demo's program
# in the site tools/build-web.sh made (build-web/site, or $LUMOX_WEB_SITE): stills against the
# golden frames, play, failures (tests/web/program_test.cjs).
# Needs Debian's emscripten and chromium, and the npm packages (`npm ci` installs puppeteer-core).
# Usage: tests/web/run.sh [output folder, default build-web/tests]
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$root/build-web/tests}"
"$root/tests/web/build.sh" "$out"
# Each test file is bounded as a whole (its browser and server with it), so a stuck page fails
# the run instead of holding it.
timeout --kill-after=15 120 node --test-reporter=spec "$root/tests/web/layout_test.cjs" "$out"
timeout --kill-after=15 600 node --test-reporter=spec "$root/tests/web/gpu_smoke_test.cjs" "$out"
timeout --kill-after=15 900 node --test-reporter=spec "$root/tests/web/program_test.cjs" \
  "${LUMOX_WEB_SITE:-$root/build-web/site}"
