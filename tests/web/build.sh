#!/usr/bin/env bash
# Builds what the browser tests of the WebGPU binding load, with Debian's em++ (3.1.6):
#   gpu_smoke_waits.{js,wasm}      gpu_smoke.cpp waiting with wgpuInstanceWaitAny (Asyncify)
#   gpu_smoke_callbacks.{js,wasm}  the same program chained through callbacks (no Asyncify)
#   struct_layout.js               prints the wasm32 struct layout (run by node)
#   smoke.html                     the page that runs one of the two programs
# Usage: tests/web/build.sh [output folder, default build-web/tests]
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$root/build-web/tests}"
mkdir -p "$out"
# emcc's optimiser needs acorn, which Debian ships under /usr/share/nodejs.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# -O2 as a release build (it runs emcc's JS optimiser over the binding too), JS-based C++
# exceptions on every compile and link (3.1.6 ignores throws otherwise), BigInt
# for the API's 64-bit arguments, the binding as a JS library.
common=(-std=c++20 -O2 -fexceptions -Wno-return-type-c-linkage -I "$root/src"
        -sWASM_BIGINT --js-library "$root/src/engine/gpu/webgpu_web.js")

em++ "${common[@]}" "$root/tests/web/gpu_smoke.cpp" -o "$out/gpu_smoke_callbacks.js"
# Asyncify only where a wait can be on the stack: main and the program's own steps.
em++ "${common[@]}" -DSMOKE_WAITS "$root/tests/web/gpu_smoke.cpp" \
     -sASYNCIFY -sASYNCIFY_IMPORTS=wgpuInstanceWaitAny \
     -sASYNCIFY_ONLY=@"$root/tests/web/smoke_asyncify_only.json" \
     -o "$out/gpu_smoke_waits.js"
em++ -std=c++20 -Wno-return-type-c-linkage -I "$root/src" "$root/tests/web/struct_layout.cpp" \
     -o "$out/struct_layout.js"
cp "$root/tests/web/smoke.html" "$out/"
