#!/usr/bin/env bash
# Builds every libFuzzer target (fuzz/<name>_fuzz.cpp) in a clang build directory of its own and
# runs each for a fixed time on a copy of its seed corpus (tests/fuzz_corpus/<name>/), so the
# checked-in seeds are never modified.
#
#   tools/run-fuzzers.sh [seconds per target, default 60]
#
# Environment: LUMOX_FUZZ_BUILD_DIR (default <repo>/build-fuzz), LUMOX_FUZZ_JOBS (default 2),
# LUMOX_FUZZ_CMAKE_ARGS (extra configure arguments). Inputs that crash, leak or time out are kept
# in <build>/fuzz-findings/<name>/; the exit status is non-zero when any target found one.
set -euo pipefail

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: $0 [seconds per target, a positive whole number]" >&2
  exit 2
fi
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${LUMOX_FUZZ_BUILD_DIR:-$repo/build-fuzz}"

targets=()
for source in "$repo"/fuzz/*_fuzz.cpp; do
  [ -e "$source" ] && targets+=("$(basename "$source" .cpp)")
done
if [ "${#targets[@]}" -eq 0 ]; then
  echo "run-fuzzers: no fuzz targets in $repo/fuzz"
  exit 0
fi

# Everything is compiled with coverage hooks (fuzzer-no-link) and the sanitizers, not only the
# fuzz programs, so the fuzzer is guided by the code it actually tests.
coverage="-fsanitize=fuzzer-no-link -fno-omit-frame-pointer"
# shellcheck disable=SC2086
cmake -S "$repo" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$coverage" -DCMAKE_CXX_FLAGS="$coverage" \
  -DLUMOX_BUILD_FUZZERS=ON -DLUMOX_SANITIZE=ON \
  -DLUMOX_BUILD_TESTS=OFF -DLUMOX_BUILD_BENCHMARKS=OFF \
  ${LUMOX_FUZZ_CMAKE_ARGS:-} >/dev/null
# A fuzz source whose CMake fragment does not (yet) declare its target is reported, not fatal.
declared=()
for target in "${targets[@]}"; do
  if ninja -C "$build" -t query "$target" >/dev/null 2>&1; then
    declared+=("$target")
  else
    echo "run-fuzzers: fuzz/$target.cpp has no $target target (lumox_add_fuzzer); skipped" >&2
  fi
done
if [ "${#declared[@]}" -eq 0 ]; then
  echo "run-fuzzers: no fuzz target is declared" >&2
  exit 1
fi
targets=("${declared[@]}")
ninja -C "$build" -j"${LUMOX_FUZZ_JOBS:-2}" "${targets[@]}"

failed=()
for target in "${targets[@]}"; do
  name="${target%_fuzz}"
  corpus="$build/fuzz-corpus/$name"
  findings="$build/fuzz-findings/$name"
  mkdir -p "$corpus" "$findings"
  if [ -d "$repo/tests/fuzz_corpus/$name" ]; then
    cp -R "$repo/tests/fuzz_corpus/$name/." "$corpus/"
  fi
  echo "run-fuzzers: $target for ${seconds}s on $corpus"
  if ! "$build/bin/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix="$findings/" -print_final_stats=1 "$corpus"; then
    failed+=("$target")
  fi
done

if [ "${#failed[@]}" -ne 0 ]; then
  echo "run-fuzzers: failures in ${failed[*]} (inputs in $build/fuzz-findings)" >&2
  exit 1
fi
echo "run-fuzzers: ${#targets[@]} target(s) ran ${seconds}s each without a finding"
