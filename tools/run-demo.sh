#!/usr/bin/env bash
# Installs what is missing, builds lumox (Release) and runs it; arguments go to the demo.
#   tools/run-demo.sh --res 720
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/tools/setup-debian.sh"
cmake -S "$here" -B "$here/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DLUMOX_BUILD_TESTS=OFF -DLUMOX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$here/build-release" --target lumox
exec "$here/build-release/bin/lumox" "$@"
