#!/usr/bin/env bash
# Authoring mode on a temporary copy of the assets, in a small window under a private Xvfb
# (lavapipe renders, SDL's dummy audio driver plays): a saved shader shows (how long it took is
# printed; on an idle machine well under a second, but a shared one can stretch it, so the wait
# is generous and the speed is reload_bench's business); a
# broken shader or scene prints its message with the line, the program stays alive and the
# picture stays, with the red marker and the message drawn on a panel at the bottom; fixing the
# file recovers; saving only a file the shader includes shows, and a broken or missing include is
# reported like a broken shader, with the included file's own line and column; a damaged font
# likewise; Space pauses the picture; Right seeks one second on; H shows and hides the HUD; L
# loops the phase playing.
# Usage: with_xvfb --small authoring_test.sh <lumox binary> <asset folder>
set -u
lumox="$1"
assets="$2"
. "$(dirname "${BASH_SOURCE[0]}")/script_checks.sh"

demo="$work/demo"
mkdir -p "$demo"
cp -r "$assets" "$demo/assets"

scene() {  # the scene: one phase for the whole music, drawn by probe.wgsl
  cat <<'YAML'
music: assets/dark.mp3
post_processing: []
text_overlays: []
phases:
  - name: probe
    start: 0.0
    duration: 1000.0
    fade_in: 0.0
    fade_out: 0.0
    passes:
      - {type: image, shader: probe.wgsl, inputs: []}
YAML
}

# A shader of one colour, or one whose red follows the clock. Written beside the file and renamed
# over it, as editors save, so the program never reads half a file.
save() {  # save <path> <text>
  printf '%s\n' "$2" >"$1.tmp" && mv "$1.tmp" "$1"
}
solid() {  # solid <r> <g> <b>
  save "$demo/assets/shaders/probe.wgsl" "struct Uniforms { resolution: vec2<f32>, time: f32, effect1: f32 }
@group(0) @binding(0) var<uniform> u: Uniforms;
@fragment
fn fs_main(@builtin(position) frag: vec4<f32>) -> @location(0) vec4<f32> {
    return vec4<f32>($1, $2, $3, 1.0);
}"
}
moving() {
  save "$demo/assets/shaders/probe.wgsl" "struct Uniforms { resolution: vec2<f32>, time: f32, effect1: f32 }
@group(0) @binding(0) var<uniform> u: Uniforms;
@fragment
fn fs_main(@builtin(position) frag: vec4<f32>) -> @location(0) vec4<f32> {
    return vec4<f32>(fract(u.time * 0.37), 0.5, 0.2, 1.0);
}"
}

scene >"$demo/assets/scene.yml"
solid 0.0 0.8 0.0

shot() {  # shot <file>: the whole screen (xwd takes milliseconds where import can take seconds)
  xwd -root -silent >"$1" 2>/dev/null
}
centre() {  # the colour at the middle of the screen, as "r g b" in 0..255
  shot "$work/c.xwd"
  convert "xwd:$work/c.xwd" -crop 1x1+320+240 -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info: 2>/dev/null
}
corner() {  # the colour at the top-left corner of the screen
  convert "xwd:$1" -crop 1x1+4+4 -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info: 2>/dev/null
}
is_colour() {  # is_colour "<r g b>" <dominant channel: r|g|b>
  local r g b; read -r r g b <<<"$1"
  case "$2" in
    r) [ "${r:-0}" -gt 100 ] && [ "${g:-0}" -lt 60 ] && [ "${b:-0}" -lt 60 ] ;;
    g) [ "${g:-0}" -gt 100 ] && [ "${r:-0}" -lt 60 ] && [ "${b:-0}" -lt 60 ] ;;
    b) [ "${b:-0}" -gt 100 ] && [ "${r:-0}" -lt 60 ] && [ "${g:-0}" -lt 60 ] ;;
  esac
}
wait_centre() {  # wait_centre <channel> <seconds>: polls screenshots until the centre turns
  local start end; start=$(date +%s%N); end=$(( start + ${2%.*}000000000 + ${2#*.}00000000 ))
  while [ "$(date +%s%N)" -lt "$end" ]; do
    if is_colour "$(centre)" "$1"; then
      echo "  (shown after $(( ($(date +%s%N) - start) / 1000000 )) ms)"
      return 0
    fi
  done
  return 1
}
alive() { kill -0 "$app_pid" 2>/dev/null; }
err_has() { grep -q -- "$1" "$work/err"; }
last_time() {  # the time in the last status line on standard output
  grep '^time ' "$work/out" | tail -n1 | awk '{print $2}'
}
wait_for() {  # wait_for <command...>: up to 10 s
  for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done
  return 1
}
colours_in() {  # colours_in <xwd file> <geometry>: how many colours the region holds
  convert "xwd:$1" -crop "$2" +repage -unique-colors -format '%w' info: 2>/dev/null
}
# The bottom and top-right of the window (640 x 480 on the small screen): letterbox bars of one
# colour unless a panel is drawn there.
error_panel_shows() { shot "$work/e.xwd"; [ "$(colours_in "$work/e.xwd" 640x20+0+460)" -gt 2 ]; }
error_panel_gone() { shot "$work/e.xwd"; [ "$(colours_in "$work/e.xwd" 640x20+0+460)" -eq 1 ]; }
hud_shows() { shot "$work/h.xwd"; [ "$(colours_in "$work/h.xwd" 120x40+520+0)" -gt 2 ]; }
hud_gone() { shot "$work/h.xwd"; [ "$(colours_in "$work/h.xwd" 120x40+520+0)" -eq 1 ]; }
last_status() { grep '^time ' "$work/out" | tail -n1; }
marker_shows() { shot "$work/m.xwd"; is_colour "$(corner "$work/m.xwd")" r; }
marker_gone() { shot "$work/m.xwd"; [ "$(corner "$work/m.xwd")" = "0 0 0" ]; }
reloads() { grep -c '^Reloaded$' "$work/out" || true; }
reloads_above() { [ "$(reloads)" -gt "$1" ]; }
status_lines() { grep -c '^time ' "$work/out" || true; }
key() {  # key <name>: presses it and waits for its status line
  local before; before="$(status_lines)"
  xdotool key --window "$wid" "$1"
  for _ in $(seq 50); do [ "$(status_lines)" -gt "$before" ] && return 0; sleep 0.1; done
  return 1
}

# A shader error found at start-up, not at a reload, names the file, line and column that hold
# it too (here in a file the shader includes), in the window and in an export alike; the run
# ends with a failure status.
save "$demo/assets/shaders/include/probe_colour.wgsl" "fn colour() -> vec3<f32> {
    return vec3<f32>(0.0, nonsense, 0.0);
}"
save "$demo/assets/shaders/probe.wgsl" '#include "include/uniforms.wgsl"
#include "include/probe_colour.wgsl"
@fragment
fn fs_main(@builtin(position) frag: vec4<f32>) -> @location(0) vec4<f32> {
    return vec4<f32>(colour(), 1.0);
}'
for mode in window export; do
  extra=()
  [ "$mode" = export ] && extra=(--export "$work/broken.mp4" --to 0.1)
  timeout 120 "$lumox" --res 54 --assets "$demo" "${extra[@]}" >"$work/startup.out" 2>"$work/startup.err"
  status=$?
  check "a shader error at start-up ends the $mode run (status $status)" \
    test "$status" -ne 0 -a "$status" -ne 124
  check "... naming the included file, its line and column" \
    grep -q "assets/shaders/include/probe_colour.wgsl:2:27 error: " "$work/startup.err"
done
rm -f "$demo/assets/shaders/include/probe_colour.wgsl"
solid 0.0 0.8 0.0

"$lumox" --res 120 --assets "$demo" >"$work/out" 2>"$work/err" &
app_pid=$!
wid=""
for _ in $(seq 600); do
  wid="$(xdotool search --onlyvisible --name '^qvx\^lumox$' 2>/dev/null | head -n1)"
  [ -n "$wid" ] && break
  alive || break
  sleep 0.1
done
check "the window appears" test -n "$wid"
if [ -n "$wid" ]; then
  check "the first picture is the green probe" wait_centre g 20.0

  solid 0.0 0.0 0.9
  check "a saved shader shows" wait_centre b 10.0

  # Line 5 column 22 holds the error.
  save "$demo/assets/shaders/probe.wgsl" "struct Uniforms { resolution: vec2<f32>, time: f32, effect1: f32 }
@group(0) @binding(0) var<uniform> u: Uniforms;
@fragment
fn fs_main(@builtin(position) frag: vec4<f32>) -> @location(0) vec4<f32> {
    return vec4<f32>(nonsense, 0.0, 0.0, 1.0);
}"
  wait_for err_has "probe.wgsl"
  check "a broken shader leaves the program running" alive
  check "its compile error names the file" err_has "probe.wgsl"
  check "its compile error names the file, line and column" \
    err_has "assets/shaders/probe.wgsl:5:22 error: "
  check "the last good picture stays" is_colour "$(centre)" b
  check "the red marker shows" wait_for marker_shows
  check "the message is drawn into the picture" wait_for error_panel_shows

  solid 0.0 0.8 0.0
  check "fixing the shader recovers" wait_centre g 10.0
  check "the marker goes with the error" wait_for marker_gone
  check "... and so does the message" wait_for error_panel_gone

  # The probe's colour in a file of its own that probe.wgsl includes, beside the shared block.
  colour() {  # colour <body of fn colour>
    save "$demo/assets/shaders/include/probe_colour.wgsl" "fn colour() -> vec3<f32> {
$1
}"
  }
  colour "    return vec3<f32>(0.0, 0.0, 0.9);"
  save "$demo/assets/shaders/probe.wgsl" '#include "include/uniforms.wgsl"
#include "include/probe_colour.wgsl"
@fragment
fn fs_main(@builtin(position) frag: vec4<f32>) -> @location(0) vec4<f32> {
    return vec4<f32>(colour(), 1.0);
}'
  check "a shader with includes shows" wait_centre b 10.0
  colour "    return vec3<f32>(0.9, 0.0, 0.0);"
  check "saving only the included file changes the picture" wait_centre r 10.0
  # Line 2 column 27 of the included file holds the error.
  colour "    return vec3<f32>(0.0, nonsense, 0.0);"
  wait_for err_has "probe_colour.wgsl"
  check "a broken included file leaves the program running" alive
  check "its error names the included file, its line and column" \
    err_has "assets/shaders/include/probe_colour.wgsl:2:27 error: "
  check "the last good picture stays after a broken include" is_colour "$(centre)" r
  check "the red marker shows for the include" wait_for marker_shows
  colour "    return vec3<f32>(0.0, 0.8, 0.0);"
  check "fixing the included file recovers" wait_centre g 10.0
  check "... and the marker goes" wait_for marker_gone
  save "$demo/assets/shaders/probe.wgsl" '
#include "include/gone.wgsl"'
  wait_for err_has "include/gone.wgsl"
  check "a missing include names the including file and line" \
    err_has 'assets/shaders/probe.wgsl:2: #include "include/gone.wgsl": no such file'
  check "... and the program runs on" alive
  check "... and the picture stays" is_colour "$(centre)" g
  solid 0.0 0.8 0.0
  check "a shader without the include recovers" wait_for marker_gone

  # Shared code in a folder made while the demo runs: a save inside it is seen.
  save "$demo/assets/shaders/probe.wgsl" '#include "include/uniforms.wgsl"
#include "include/fresh/colour.wgsl"
@fragment
fn fs_main(@builtin(position) frag: vec4<f32>) -> @location(0) vec4<f32> {
    return vec4<f32>(colour(), 1.0);
}'
  wait_for err_has "include/fresh/colour.wgsl"
  mkdir -p "$demo/assets/shaders/include/fresh"
  save "$demo/assets/shaders/include/fresh/colour.wgsl" "fn colour() -> vec3<f32> {
    return vec3<f32>(0.0, 0.0, 0.9);
}"
  check "a save in a folder made while running reloads" wait_centre b 10.0
  solid 0.0 0.8 0.0
  check "... and the plain probe is back" wait_centre g 10.0

  printf 'music: assets/dark.mp3\nphases: [\n  - {name: x\n' >"$demo/assets/scene.tmp"
  mv "$demo/assets/scene.tmp" "$demo/assets/scene.yml"
  wait_for err_has "Failed to parse scene.yml"
  check "a broken scene leaves the program running" alive
  check "its parse error names the line" grep -q "Failed to parse scene.yml: .*line [0-9]" "$work/err"
  check "the picture stays after a broken scene" is_colour "$(centre)" g
  check "the red marker shows for the scene" wait_for marker_shows
  scene >"$demo/assets/scene.tmp"; mv "$demo/assets/scene.tmp" "$demo/assets/scene.yml"
  solid 0.9 0.0 0.0
  check "fixing the scene recovers" wait_centre r 10.0

  cp "$demo/assets/square.otf" "$work/square.otf"
  save "$demo/assets/square.otf" "not a font at all"
  wait_for err_has "Font file assets/square.otf is not a valid font"
  check "a damaged font leaves the program running" alive
  check "its message names the font" err_has "Font file assets/square.otf is not a valid font"
  check "the picture stays after a damaged font" is_colour "$(centre)" r
  check "the red marker shows for the font" wait_for marker_shows
  cp "$work/square.otf" "$demo/assets/square.tmp"; mv "$demo/assets/square.tmp" "$demo/assets/square.otf"
  check "restoring the font recovers" wait_for marker_gone
  check "... with the same picture" is_colour "$(centre)" r

  before_moving="$(reloads)"
  moving
  wait_for reloads_above "$before_moving"
  xdotool windowfocus --sync "$wid" 2>/dev/null
  check "Space prints a status line" key space
  check "... saying paused" grep -q 'paused$' <(grep '^time ' "$work/out" | tail -n1)
  sleep 0.3
  shot "$work/p1.xwd"; sleep 1; shot "$work/p2.xwd"
  check "paused: two pictures a second apart are equal" \
    test "$(compare -metric AE "xwd:$work/p1.xwd" "xwd:$work/p2.xwd" null: 2>&1)" = "0"
  before="$(last_time)"
  check "Right prints a status line" key Right
  after="$(last_time)"
  # The lines show hundredths, and the pause before took hold at the audio thread's next burst
  # (up to 10.7 ms after its line was printed): hence 1 s give or take 0.03.
  check "Right seeks one second on ($before -> $after)" \
    awk -v a="$before" -v b="$after" 'BEGIN { d = b - a; exit !(d > 0.97 && d < 1.03) }'
  sleep 0.5
  shot "$work/p3.xwd"
  check "the picture follows the seek" \
    test "$(compare -metric AE "xwd:$work/p2.xwd" "xwd:$work/p3.xwd" null: 2>&1)" != "0"
  check "Space resumes" key space
  check "... saying playing" grep -q 'playing$' <(grep '^time ' "$work/out" | tail -n1)

  check "the picture has no HUD at first" wait_for hud_gone
  check "H prints a status line" key h
  check "H shows the HUD" wait_for hud_shows
  check "H again" key h
  check "... hides it" wait_for hud_gone

  # A short first phase to loop: 0 to 2 s.
  before_loop="$(reloads)"
  scene | sed -e 's/name: probe/name: first/' -e 's/duration: 1000.0/duration: 2.0/' \
    >"$demo/assets/scene.tmp"
  printf '%s\n' "  - name: second" "    start: 2.0" "    duration: 998.0" "    fade_in: 0.0" \
    "    fade_out: 0.0" "    passes:" "      - {type: image, shader: probe.wgsl, inputs: []}" \
    >>"$demo/assets/scene.tmp"
  mv "$demo/assets/scene.tmp" "$demo/assets/scene.yml"
  wait_for reloads_above "$before_loop"
  check "Home" key Home
  check "L prints a status line" key l
  check "... in the first phase, saying loop" grep -q 'phase first, playing, loop$' <(last_status)
  sleep 3
  check "a key after the phase's end" key h
  looped="$(last_time)"
  check "the loop keeps the time inside the phase ($looped s)" \
    awk -v t="$looped" 'BEGIN { exit !(t >= 0 && t < 2.0) }'
  check "... still saying loop" grep -q ', loop$' <(last_status)
  key h
  check "Page Down moves the loop to the next phase" key Next
  check "... saying so" grep -q 'phase second, playing, loop$' <(last_status)
  check "L again ends the loop" key l
  check "... without loop" grep -q 'playing$' <(last_status)

  # A phase starting before 0 loops from 0; the last one runs past the music's end (228 s),
  # which the music's position never quite reaches: its loop wraps when the music ends.
  before_edges="$(reloads)"
  scene | sed -e 's/name: probe/name: early/' -e 's/start: 0.0/start: -2.0/' \
    -e 's/duration: 1000.0/duration: 4.0/' >"$demo/assets/scene.tmp"
  printf '%s\n' "  - name: last" "    start: 225.5" "    duration: 10.0" "    fade_in: 0.0" \
    "    fade_out: 0.0" "    passes:" "      - {type: image, shader: probe.wgsl, inputs: []}" \
    >>"$demo/assets/scene.tmp"
  mv "$demo/assets/scene.tmp" "$demo/assets/scene.yml"
  wait_for reloads_above "$before_edges"
  times_move() {  # times_move <from> <to>: two readings half a second apart, both inside, apart
    local a b
    key h; a="$(last_time)"; sleep 0.5; key h; b="$(last_time)"
    echo "  ($a s, then $b s)"
    # The lines show hundredths: a time a hair before the end reads as the end.
    awk -v a="$a" -v b="$b" -v lo="$1" -v hi="$2" \
      'BEGIN { exit !(a >= lo && a <= hi && b >= lo && b <= hi && a != b) }'
  }
  check "Home" key Home
  check "L in a phase starting before 0" key l
  check "... saying loop" grep -q 'phase early, playing, loop$' <(last_status)
  sleep 2.5
  check "its loop runs from 0 to its end at 2 s, not frozen" times_move 0 2
  check "L ends that loop" key l
  check "Page Down to the last phase" key Next
  check "L in the last phase" key l
  check "... saying loop" grep -q 'phase last, playing, loop$' <(last_status)
  sleep 3.5
  check "past the music's end the loop is back in the phase, not frozen" times_move 225.5 228
  key l

  xdotool key --window "$wid" Escape
  for _ in $(seq 200); do alive || break; sleep 0.1; done
  check "Escape still ends the program" test "$(alive && echo yes || echo no)" = no
fi
[ "$failures" -gt 0 ] && { echo "--- stdout"; cat "$work/out"; echo "--- stderr"; cat "$work/err"; }
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
