#!/usr/bin/env bash
# Start-up cost under a private Xvfb on lavapipe, against a bare Dawn device created in the same
# run (a separate process each time, so both pay the driver's one-time loading):
#   - wall time from starting the program to its first presented frame;
#   - the program's own split of Engine::create (scene, music, device, textures, pipelines, text,
#     warm-up, total), from its info-level "Start-up:" log line; the images are read and decoded
#     on worker threads from just after the scene on, so "textures" is only what the main thread
#     spends on them: waiting for decodes not finished by then, and the uploads;
# each with Mesa's on-disk shader cache warm (a run beforehand fills it) and cold
# (MESA_SHADER_CACHE_DISABLE=true). Figures are medians.
# Usage: startup_bench.sh <lumox binary> <bare_device_bench binary> [runs]
set -u
# The display comes from with_xvfb, the test's own starter, built next to lumox.
if [ "${1:-}" != "--under-xvfb" ]; then
  exec "$(dirname "$1")/with_xvfb" "$0" --under-xvfb "$@"
fi
shift
lumox="$1"
bare="$2"
runs="${3:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

# one_run <file prefix>: appends the time to first frame and the start-up split to the files.
one_run() {
  local t0 t1 pid
  t0="$(now_ms)"
  LUMOX_LOG=info "$lumox" --res 270 >/dev/null 2>"$work/err" &
  pid=$!
  for _ in $(seq 3000); do grep -q 'First frame presented' "$work/err" && break; sleep 0.01; done
  t1="$(now_ms)"
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  echo $((t1 - t0)) >>"$work/$1.first"
  # "Start-up: scene 1.0 ms, music 2.0 ms, ..., total 9.0 ms" -> "1.0 2.0 ... 9.0"
  grep -o 'Start-up:.*' "$work/err" | grep -o '[0-9.]* ms' | tr -d ' ms' | paste -sd' ' >>"$work/$1.split"
}

: >"$work/bare"
for _ in $(seq "$runs"); do "$bare" >>"$work/bare"; done
device="$(median <"$work/bare")"
echo "bare Dawn device creation: ${device} ms (median of $runs)"

report() {  # report <prefix> <title>
  local first
  first="$(median <"$work/$1.first")"
  echo "$2:"
  echo "  start to first presented frame: ${first} ms = $(awk -v a="$first" -v b="$device" 'BEGIN {printf "%.2f", a / b}')x the bare device"
  local names=(scene music device textures pipelines text warm-up)
  local line="  Engine::create:"
  for i in $(seq "${#names[@]}"); do
    local value
    value="$(cut -d' ' -f"$i" <"$work/$1.split" | median)"
    line="$line ${names[$((i - 1))]} ${value} ms,"
  done
  echo "${line%,}"
  local total
  # The last figure of the line is the total.
  total="$(awk '{print $NF}' <"$work/$1.split" | median)"
  echo "  Engine::create total = $(awk -v a="$total" -v b="$device" 'BEGIN {printf "%.2f", a / b}')x the bare device (goal <= 2.5x with a warm cache)"
}

one_run prime  # fills the shader cache
for _ in $(seq "$runs"); do one_run warm; done
report warm "shader cache warm"
for _ in $(seq "$runs"); do MESA_SHADER_CACHE_DISABLE=true one_run cold; done
report cold "shader cache cold (MESA_SHADER_CACHE_DISABLE=true)"
