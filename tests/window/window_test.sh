#!/usr/bin/env bash
# The real program in a real window under a private Xvfb (lavapipe renders, SDL's dummy audio
# driver plays): the resolution line, a visible full-screen black window with the title, the S
# key line (with auto-repeat and modifiers), Escape and the close request each ending with
# status 0.
# Usage: with_xvfb window_test.sh <lumox binary> <send_close binary>
# (with_xvfb, built next to lumox, provides the 1920x1080 display and the dummy audio driver.)
set -u
lumox="$1"
send_close="$2"
work="$(mktemp -d)"
failures=0
passes=0

cleanup() {
  [ -n "${app_pid:-}" ] && kill -9 "$app_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

check() {  # check <description> <command...>
  local what="$1"; shift
  if "$@"; then passes=$((passes + 1)); echo "ok: $what"
  else failures=$((failures + 1)); echo "FAILED: $what"; fi
}

[ -n "${DISPLAY:-}" ] || { echo "FAILED: no display (run it under with_xvfb)"; exit 1; }

# Waits are measured on the clock, not in polling rounds, and sized for a loaded two-core
# machine: there start-up (Dawn on lavapipe compiling every pipeline, the assets unpacked) and
# shutdown can take many times their usual few seconds, and a short wait fails a sound program.
# ctest's TIMEOUT bounds the whole script above the sum of them.
window_wait=180
exit_wait=60

start_app() {  # start_app <args...>: runs lumox in the background, stdout/stderr to files
  "$lumox" "$@" >"$work/out" 2>"$work/err" &
  app_pid=$!
}

# stop_app: kills a run that is still going and reaps it, so that no window of one run is left
# for the next run's search to find.
stop_app() {
  [ -n "${app_pid:-}" ] || return 0
  kill -9 "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
  app_pid=""
}

wait_window() {  # prints the id of the visible demo window, or why there is none
  local id="" deadline=$(( $(date +%s) + window_wait ))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    id="$(xdotool search --onlyvisible --name '^qvx\^lumox$' 2>/dev/null | head -n1)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    if ! kill -0 "$app_pid" 2>/dev/null; then
      echo "(none: the program ended before showing it)"; return 1
    fi
    sleep 0.1
  done
  echo "(none after ${window_wait} s)"
  return 1
}

wait_exit() {  # wait_exit <seconds>: sets app_status, fails on timeout
  local deadline=$(( $(date +%s) + $1 ))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    if ! kill -0 "$app_pid" 2>/dev/null; then wait "$app_pid"; app_status=$?; app_pid=""; return 0; fi
    sleep 0.1
  done
  return 1
}

show_output() {  # after a failed check: what the run printed, and its status once it ended
  if [ -n "${app_pid:-}" ] && ! kill -0 "$app_pid" 2>/dev/null; then
    wait "$app_pid"; echo "--- exit status $?"; app_pid=""
  fi
  echo "--- stdout"; cat "$work/out"; echo "--- stderr"; cat "$work/err"
}

count_s_lines() { grep -c "^'s' key pressed$" "$work/out" || true; }

# The S line count once the program has caught up: at least <minimum> lines, then no new line for
# a second (each up to 30 s). A loaded program prints late, so a count taken after a fixed pause
# can miss lines still to come, and the next check's starting count would be short.
settled_s_lines() {  # settled_s_lines <minimum>
  local deadline=$(( $(date +%s) + 30 )) last=-1 now
  while [ "$(count_s_lines)" -lt "$1" ] && [ "$(date +%s)" -lt "$deadline" ]; do sleep 0.1; done
  now="$(count_s_lines)"
  deadline=$(( $(date +%s) + 30 ))
  while [ "$now" != "$last" ] && [ "$(date +%s)" -lt "$deadline" ]; do
    last="$now"; sleep 1; now="$(count_s_lines)"
  done
  echo "$now"
}

window_shown() {  # window_shown <check name>: checks that wait_window found the window
  if [ "${wid#(}" = "$wid" ]; then check "$1" true; else check "$1 $wid" false; wid=""; fi
  [ -n "$wid" ]
}

# --- run 1: resolution line, window, picture, S key, Escape ---------------------------------
start_app --res 270
wid="$(wait_window)"
if window_shown "the window appears"; then
  check "resolution line" grep -qx 'Resolution is set to: 270p' "$work/out"
  geometry="$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {print $2}')"
  check "full screen 1920x1080 (got $geometry)" test "$geometry" = "1920x1080"
  sleep 1
  import -window root "$work/shot.png" 2>/dev/null
  max="$(convert "$work/shot.png" -format '%[fx:maxima.r+maxima.g+maxima.b]' info: 2>/dev/null)"
  check "the picture is black (max $max)" test "$max" = "0"
  xdotool windowfocus --sync "$wid" 2>/dev/null
  # No auto-repeat for the single presses: a descheduled xdotool between press and release would
  # otherwise let the server repeat the key.
  xset r off 2>/dev/null
  xdotool key --window "$wid" s
  check "S prints one line" test "$(settled_s_lines 1)" -eq 1
  xdotool keyup --window "$wid" s
  # Holding S: the server's auto-repeat sends more presses, each printing one more line.
  xset r on r rate 200 40 2>/dev/null
  xdotool keydown --window "$wid" s; sleep 1.2; xdotool keyup --window "$wid" s
  xset r off 2>/dev/null
  before="$(settled_s_lines 4)"
  check "holding S repeats the line (got $before)" test "$before" -gt 3
  xdotool key --window "$wid" shift+s
  check "Shift+S prints too" test "$(settled_s_lines $((before + 1)))" -eq $((before + 1))
  xdotool key --window "$wid" Escape
  check "Escape ends the program" wait_exit "$exit_wait"
  check "exit status 0 after Escape (got ${app_status:-none})" test "${app_status:-1}" -eq 0
fi
[ "$failures" -gt 0 ] && show_output
stop_app

# --- run 2: the close request ----------------------------------------------------------------
failures_before=$failures
start_app --res 200
wid="$(wait_window)"
if window_shown "the window appears again"; then
  sleep 0.5
  "$send_close" "$wid"
  check "closing the window ends the program" wait_exit "$exit_wait"
  check "exit status 0 after close (got ${app_status:-none})" test "${app_status:-1}" -eq 0
fi
[ "$failures" -gt "$failures_before" ] && show_output
stop_app

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
