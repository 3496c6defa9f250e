#!/usr/bin/env bash
# Builds what the browser tests of the WebGPU binding load, with Debian's em++ (3.1.6):
#   gpu_smoke_waits.{js,wasm}        gpu_smoke.cpp waiting with wgpuInstanceWaitAny (Asyncify)
#   gpu_smoke_waits_debug.{js,wasm}  the same unoptimised, with emscripten's assertions: nothing
#                                    inlined, so a function missing from ASYNCIFY_ONLY shows
#   gpu_smoke_callbacks.{js,wasm}    the same program chained through callbacks (no Asyncify)
#   frame_bench.{js,wasm}            frames recorded through the binding (frame_bench.cjs)
#   struct_layout.js                 prints the wasm32 struct layout (run by node)
#   smoke.html                       the page that runs one of the programs
# Usage: tests/web/build.sh [output folder, default build-web/tests]
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$root/build-web/tests}"
mkdir -p "$out"
# emcc's optimiser needs acorn, which Debian ships under /usr/share/nodejs.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# JS-based C++ exceptions on every compile and link (3.1.6 ignores throws otherwise), BigInt for
# the API's 64-bit arguments, the binding as a JS library; -O2 as a release build (it runs
# emcc's JS optimiser over the binding too).
common=(-std=c++20 -fexceptions -Wno-return-type-c-linkage -I "$root/src"
        -sWASM_BIGINT --js-library "$root/src/engine/gpu/webgpu_web.js")
# Asyncify only where a wait can be on the stack: main, the program's own steps, and the
# dynCall_ helpers through which emcc's exception handling calls inside a try block.
waits=(-DSMOKE_WAITS -sASYNCIFY -sASYNCIFY_IMPORTS=wgpuInstanceWaitAny
       -sASYNCIFY_ONLY=@"$root/tests/web/smoke_asyncify_only.json")

em++ "${common[@]}" -O2 "$root/tests/web/gpu_smoke.cpp" -o "$out/gpu_smoke_callbacks.js"
em++ "${common[@]}" -O2 "${waits[@]}" "$root/tests/web/gpu_smoke.cpp" -o "$out/gpu_smoke_waits.js"
# Names that exist only at some optimisation levels make emcc warn; they are meant.
em++ "${common[@]}" -O0 -sASSERTIONS=2 "${waits[@]}" "$root/tests/web/gpu_smoke.cpp" \
     -o "$out/gpu_smoke_waits_debug.js"
em++ "${common[@]}" -O2 "$root/tests/web/frame_bench.cpp" -o "$out/frame_bench.js"
em++ -std=c++20 -Wno-return-type-c-linkage -I "$root/src" "$root/tests/web/struct_layout.cpp" \
     -o "$out/struct_layout.js"
cp "$root/tests/web/smoke.html" "$out/"
