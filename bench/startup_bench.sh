#!/usr/bin/env bash
# Start-up cost: wall time from starting the program to its first presented frame, under a
# private Xvfb on lavapipe, next to the time a bare Dawn device takes to create in the same run
# (a separate process each time, so both pay the driver's one-time loading).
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

: >"$work/startup"
for _ in $(seq "$runs"); do
  t0="$(now_ms)"
  LUMOX_LOG=info "$lumox" --res 270 >/dev/null 2>"$work/err" &
  pid=$!
  for _ in $(seq 1200); do grep -q 'First frame presented' "$work/err" && break; sleep 0.01; done
  t1="$(now_ms)"
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  echo $((t1 - t0)) >>"$work/startup"
done

: >"$work/bare"
for _ in $(seq "$runs"); do "$bare" >>"$work/bare"; done

startup="$(median <"$work/startup")"
device="$(median <"$work/bare")"
echo "start to first presented frame: ${startup} ms (median of $runs)"
echo "bare Dawn device creation:      ${device} ms (median of $runs)"
awk -v a="$startup" -v b="$device" 'BEGIN { if (b > 0) printf "ratio: %.2fx the bare device\n", a / b }'
