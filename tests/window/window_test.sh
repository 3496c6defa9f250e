#!/usr/bin/env bash
# The real program in a real window under a private Xvfb (lavapipe renders, SDL's dummy audio
# driver plays): the resolution line, a visible full-screen window with the title, the opening
# text overlay over the first phase, the demo playing (mid-phase screenshots neither black nor
# flat and changing over time; the first frame of a phase no stall next to the frames after it,
# from the program's own info log), the S key line (with auto-repeat and modifiers), Escape and
# the close request each ending with status 0.
# Usage: with_xvfb window_test.sh <lumox binary> <send_close binary>
# (with_xvfb, built next to lumox, provides the 1920x1080 display and the dummy audio driver.)
set -u
lumox="$1"
send_close="$2"
. "$(dirname "${BASH_SOURCE[0]}")/script_checks.sh"

# Waits for the window and for the exit are measured on the clock, not in polling rounds, and
# sized for a loaded two-core machine: there start-up (Dawn on lavapipe compiling every pipeline,
# the assets unpacked) and shutdown can take many times their usual few seconds. ctest's TIMEOUT
# bounds the whole script above the sum of the waits.
window_wait=180
exit_wait=60

start_app() {  # start_app <args...>: runs lumox in the background, stdout/stderr to files
  LUMOX_LOG=info "$lumox" "$@" >"$work/out" 2>"$work/err" &
  app_pid=$!
}

# The picture's middle (inside any letterbox bars) as "mean standard-deviation", 0..1 each.
picture_stats() {
  convert "$1" -gravity center -crop 1200x400+0+0 +repage -colorspace Gray \
    -format '%[fx:mean] %[fx:standard_deviation]' info: 2>/dev/null
}

# Root-mean-square difference of the middles of two screenshots, 0..1.
picture_change() {
  convert "$1" "$2" -gravity center -crop 1200x400+0+0 +repage miff:- 2>/dev/null |
    compare -metric RMSE - null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p'
}

# Mean of the red channel in a region (WxH+X+Y of the screen), 0..1.
region_red() {
  convert "$1" -crop "$2" +repage -channel R -separate -format '%[fx:mean]' info: 2>/dev/null
}

title_shown() {  # title_shown <red where the text is> <red beside it>
  awk -v t="${1:-0}" -v p="${2:-1}" 'BEGIN { exit !(t >= p + 0.08) }'
}

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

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

window_shown() {  # window_shown <check name>: checks that wait_window found the window
  if [ "${wid#(}" = "$wid" ]; then check "$1" true; else check "$1 $wid" false; wid=""; fi
  [ -n "$wid" ]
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

# Keys are handled between frames, and a frame of a heavy phase on a busy software rasteriser
# can take a second or more: wait for lines instead of sleeping a fixed time.
wait_s_lines() {  # wait_s_lines <at least>: up to 30 s
  for _ in $(seq 300); do [ "$(count_s_lines)" -ge "$1" ] && return 0; sleep 0.1; done
  return 1
}
wait_s_lines_settled() {  # until the count has not changed for 3 s (at most 30 s)
  local last=-1 same=0
  for _ in $(seq 300); do
    local now; now="$(count_s_lines)"
    if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; last="$now"; fi
    [ "$same" -ge 30 ] && return 0
    sleep 0.1
  done
}

# --- run 1: resolution line, window, picture, S key, Escape ---------------------------------
start_app --res 270
wid="$(wait_window)"
if window_shown "the window appears"; then
  # The opening title: over the first phase's black, the pink "qvx" overlay shows from 0.8 s to
  # 3.9 s of music (which starts with the window), fully from 1.6 s to 3.1 s. The picture is
  # letterboxed into rows 128 to 951, so the text's top-left corner (0.44, 0.40 of the picture)
  # is at about (845, 457), about 90 rows high; it is compared with a patch where no text is. A
  # busy machine may present only a frame a second, so screenshots are taken until one shows it
  # or the title is gone; xwd takes them in milliseconds, where import can take seconds.
  title_end_ms=$(( $(now_ms) + 3700 ))
  sleep 1
  text_red="" plain_red=""
  while [ "$(now_ms)" -lt "$title_end_ms" ]; do
    xwd -root -silent >"$work/title.xwd" 2>/dev/null
    text_red="$(region_red "xwd:$work/title.xwd" 200x90+845+460)"
    plain_red="$(region_red "xwd:$work/title.xwd" 200x90+300+700)"
    title_shown "$text_red" "$plain_red" && break
    sleep 0.2
  done
  check "the title overlay shows (red ${text_red:-none} vs ${plain_red:-none} beside it)" \
    title_shown "$text_red" "$plain_red"
  check "resolution line" grep -qx 'Resolution is set to: 270p' "$work/out"
  geometry="$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {print $2}')"
  check "full screen 1920x1080 (got $geometry)" test "$geometry" = "1920x1080"
  xdotool windowfocus --sync "$wid" 2>/dev/null
  # No auto-repeat for the single presses: a descheduled xdotool between press and release would
  # otherwise let the server repeat the key.
  xset r off 2>/dev/null
  xdotool key --window "$wid" s
  wait_s_lines 1
  wait_s_lines_settled
  check "S prints one line" test "$(count_s_lines)" -eq 1
  xdotool keyup --window "$wid" s
  # Holding S: the server's auto-repeat sends more presses, each printing one more line.
  xset r on r rate 200 40 2>/dev/null
  xdotool keydown --window "$wid" s; sleep 1.2; xdotool keyup --window "$wid" s
  xset r off 2>/dev/null
  wait_s_lines 4
  wait_s_lines_settled
  check "holding S repeats the line (got $(count_s_lines))" test "$(count_s_lines)" -gt 3
  before="$(count_s_lines)"
  xdotool key --window "$wid" shift+s
  wait_s_lines $((before + 1))
  wait_s_lines_settled
  check "Shift+S prints too" test "$(count_s_lines)" -eq $((before + 1))
  # The demo in mid play: once the program has logged the timing of the second phase ("dawn",
  # from 4 s, fully faded in at 7 s), a few seconds later.
  for _ in $(seq 600); do grep -q 'Phase 1 first frame' "$work/err" && break; sleep 0.1; done
  sleep 3
  import -window root "$work/a.png" 2>/dev/null
  sleep 0.7
  import -window root "$work/b.png" 2>/dev/null
  read -r mean spread <<<"$(picture_stats "$work/a.png")"
  check "mid-phase picture is not black (mean ${mean:-none})" at_least "${mean:-0}" 0.03
  check "mid-phase picture is not flat (spread ${spread:-none})" at_least "${spread:-0}" 0.02
  change="$(picture_change "$work/a.png" "$work/b.png")"
  check "the picture changes over time (RMSE ${change:-none})" at_least "${change:-0}" 0.005
  # A stall is a compile at the first draw: tens of milliseconds per pipeline on lavapipe. The
  # allowance covers a busy machine's noise: at most twice the later frames plus 25 ms. A stall
  # comes at every phase change, a busy machine's hiccup at one: when phase 1's first frame is
  # over, phase 2's (from 16 s) decides.
  phase_stall() {  # phase_stall <phase>: sets first and later from the log; true when a stall
    # "Phase 1 first frame 31.2 ms, next 10 frames 29.8 ms on average"
    local timing
    timing="$(grep -o "Phase $1 first frame.*" "$work/err" | head -n1)"
    first="$(echo "$timing" | awk '{print $5}')"
    later="$(echo "$timing" | awk '{print $10}')"
    awk -v f="${first:-1e9}" -v l="${later:-0}" 'BEGIN { exit !(f > 2 * l + 25) }'
  }
  stall_phase=1
  if phase_stall 1; then
    echo "phase 1's first frame took ${first:-none} ms against ${later:-none} ms: phase 2 decides"
    stall_phase=2
    for _ in $(seq 300); do grep -q 'Phase 2 first frame' "$work/err" && break; sleep 0.1; done
    phase_stall 2 || true
  fi
  check "phase ${stall_phase}'s first frame is no stall (${first:-none} ms vs ${later:-none} ms)" \
    awk -v f="${first:-1e9}" -v l="${later:-0}" 'BEGIN { exit !(f <= 2 * l + 25) }'
  xdotool key --window "$wid" Escape
  check "Escape ends the program" wait_exit "$exit_wait"
  check "exit status 0 after Escape (got ${app_status:-none})" test "${app_status:-1}" -eq 0
fi
[ "$failures" -gt 0 ] && show_output
stop_app
failures_before=$failures

# --- run 2: the close request ----------------------------------------------------------------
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
