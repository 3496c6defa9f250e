#!/usr/bin/env bash
# The real export against what a shell does with it: its output piped into a reader that stops
# reading (`| head -1`), and Ctrl+C (SIGINT to the whole foreground process group) in a script
# that runs exports in a loop, which must stop after the first one.
# Usage: export_signals_test.sh <lumox binary>
set -u
lumox="$1"
work="$(mktemp -d)"
failures=0
job=""

cleanup() {
  [ -n "$job" ] && kill -9 -- "-$job" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

check() {  # check <description> <command...>
  local what="$1"; shift
  if "$@"; then echo "ok: $what"; else failures=$((failures + 1)); echo "FAILED: $what"; fi
}

# --- output nobody reads: the reader goes after the first line, long before the export ends.
"$lumox" --res 36 --export "$work/pipe.mp4" --to 10 2>&1 | head -n 1 >/dev/null
status=${PIPESTATUS[0]}
check "a closed output does not end the export (status $status)" test "$status" -eq 0
check "the file is finished" test -s "$work/pipe.mp4"
check "no .part is left" test ! -e "$work/pipe.mp4.part"

# --- Ctrl+C in a loop of exports. With job control the loop runs in a process group of its
# own, as a terminal's foreground job does, and SIGINT is not ignored in it.
set -m
bash -c 'for i in 1 2; do
           "$0" --res 36 --export "$1/loop$i.mp4" --to 100 2>>"$1/err"
           echo "after $i" >>"$1/log"
         done' "$lumox" "$work" &
job=$!
set +m
for _ in $(seq 1200); do  # until the first export is under way, at most 120 s
  size="$(stat -c %s "$work/loop1.mp4.part" 2>/dev/null || echo 0)"
  [ "$size" -ge 16384 ] && break
  sleep 0.1
done
kill -INT -- "-$job"
for _ in $(seq 1200); do kill -0 "$job" 2>/dev/null || break; sleep 0.1; done
kill -9 -- "-$job" 2>/dev/null  # a loop that went on to the second export
wait "$job"
status=$?
job=""
check "the script dies of SIGINT (status $status)" test "$status" -eq 130
check "the loop goes no further than the first export" test ! -e "$work/log"
check "no second export was started" test ! -e "$work/loop2.mp4.part" -a ! -e "$work/loop2.mp4"
check "the first export's frames so far are finished" test -s "$work/loop1.mp4"
check "no .part is left" test ! -e "$work/loop1.mp4.part"
check "the first export says it stopped early" grep -q 'Export stopped early (Ctrl+C)' "$work/err"

echo "$failures failed"
[ "$failures" -eq 0 ]
