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

start_app() {  # start_app <args...>: runs lumox in the background, stdout/stderr to files
  "$lumox" "$@" >"$work/out" 2>"$work/err" &
  app_pid=$!
}

wait_window() {  # prints the id of the visible demo window, waiting up to 60 s
  local id=""
  for _ in $(seq 600); do
    id="$(xdotool search --onlyvisible --name '^qvx\^lumox$' 2>/dev/null | head -n1)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$app_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

wait_exit() {  # wait_exit <seconds>: sets app_status, fails on timeout
  for _ in $(seq $(( $1 * 10 ))); do
    if ! kill -0 "$app_pid" 2>/dev/null; then wait "$app_pid"; app_status=$?; app_pid=""; return 0; fi
    sleep 0.1
  done
  return 1
}

count_s_lines() { grep -c "^'s' key pressed$" "$work/out" || true; }

# --- run 1: resolution line, window, picture, S key, Escape ---------------------------------
start_app --res 270
wid="$(wait_window)"
check "the window appears" test -n "$wid"
if [ -n "$wid" ]; then
  check "resolution line" grep -qx 'Resolution is set to: 270p' "$work/out"
  geometry="$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {print $2}')"
  check "full screen 1920x1080 (got $geometry)" test "$geometry" = "1920x1080"
  sleep 1
  import -window root "$work/shot.png" 2>/dev/null
  max="$(convert "$work/shot.png" -format '%[fx:maxima.r+maxima.g+maxima.b]' info: 2>/dev/null)"
  check "the picture is black (max $max)" test "$max" = "0"
  xdotool windowfocus --sync "$wid" 2>/dev/null
  xdotool key --window "$wid" s
  for _ in $(seq 50); do [ "$(count_s_lines)" -ge 1 ] && break; sleep 0.1; done
  check "S prints one line" test "$(count_s_lines)" -eq 1
  xdotool keyup --window "$wid" s
  # Holding S: the server's auto-repeat sends more presses, each printing one more line.
  xset r on r rate 200 40 2>/dev/null
  xdotool keydown --window "$wid" s; sleep 1.2; xdotool keyup --window "$wid" s
  sleep 0.5
  check "holding S repeats the line (got $(count_s_lines))" test "$(count_s_lines)" -gt 3
  before="$(count_s_lines)"
  xdotool key --window "$wid" shift+s
  sleep 0.5
  check "Shift+S prints too" test "$(count_s_lines)" -eq $((before + 1))
  xdotool key --window "$wid" Escape
  check "Escape ends the program" wait_exit 20
  check "exit status 0 after Escape (got ${app_status:-none})" test "${app_status:-1}" -eq 0
fi
[ "$failures" -gt 0 ] && { echo "--- stdout"; cat "$work/out"; echo "--- stderr"; cat "$work/err"; }

# --- run 2: the close request ----------------------------------------------------------------
start_app --res 200
wid="$(wait_window)"
check "the window appears again" test -n "$wid"
if [ -n "$wid" ]; then
  sleep 0.5
  "$send_close" "$wid"
  check "closing the window ends the program" wait_exit 20
  check "exit status 0 after close (got ${app_status:-none})" test "${app_status:-1}" -eq 0
fi

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
