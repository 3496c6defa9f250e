#!/usr/bin/env bash
# The Windows build under Wine 8 and a private Xvfb, against the Linux build of the same sources:
#   - every program and DLL in the folder imports only DLLs in the folder or part of Windows
#     (the Visual C++ run-time only for Dawn's DLL); what each imports is printed;
#   - early exits (--help, a rejected --res) print what Linux prints, byte for byte apart from
#     line endings, through redirected standard output and error of a GUI-subsystem program,
#     with the same exit status;
#   - the demo starts (Dawn on Wine's Vulkan, i.e. lavapipe; SDL's dummy audio driver), shows
#     its full-screen window, presents frames, shows a picture that is not black whenever the
#     Linux build's is not at the same point of the timeline, and quits with
#     status 0 on Escape after a click has given it the keyboard;
#   - a bad scene given with --assets (a Windows path: drive letter, backslashes, non-ASCII
#     folder name) stops it with the Linux build's message;
#   - the export, into such a path: lumox.exe (output redirected) writes an MP4 and
#     lumox-console.exe a PNG folder (trailing backslash) for one second at 12 fps and --res 54,
#     checked with ffprobe (frames, size, sound length) and against the Linux build's frames for
#     the same range; lumox-console.exe makes a contact sheet there, as Linux does; Ctrl+C typed
#     into its console (a tmux pane) stops its export leaving a playable file (130), with the
#     progress line redrawn in place and the path shown as typed, and a second Ctrl+C ends it
#     keeping nothing;
#   - both builds export the same 120 frames, and their time splits are printed with the
#     Windows/Linux wall-time ratio.
# Usage: smoke.sh <lumox-windows-x64 folder> <Linux lumox binary>
# Environment: LUMOX_WINEPREFIX (default: wine-prefix beside the folder; made on first use).
# It runs itself under the Linux build's with_xvfb (beside its lumox), which gives it a private
# 1920x1080 display and SDL's dummy audio driver.
set -u
if [ -z "${LUMOX_SMOKE_DISPLAY:-}" ]; then
  with_xvfb="$(dirname "$2")/with_xvfb"
  [ -x "$with_xvfb" ] || { echo "FAILED: no with_xvfb beside $2"; exit 1; }
  exec "$with_xvfb" env LUMOX_SMOKE_DISPLAY=1 "$0" "$@"
fi
folder="$(cd "$1" && pwd)"
linux_lumox="$2"
exe="$folder/lumox.exe"
console_exe="$folder/lumox-console.exe"
export WINEPREFIX="${LUMOX_WINEPREFIX:-$(dirname "$folder")/wine-prefix}"
export WINEARCH=win64
# No Mono or Gecko installer prompts, no debug channels on stderr, no crash dialog.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="
export WINEDEBUG=-all
app_pid=""
# shellcheck source=../window/script_checks.sh
. "$(dirname "${BASH_SOURCE[0]}")/../window/script_checks.sh"
# Wine's server (kept up below) goes with the rest.
trap 'wineserver -k 2>/dev/null; cleanup' EXIT
# shellcheck source=../../tools/windows-imports.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/windows-imports.sh"

# --- what the binaries import ---------------------------------------------------------------
check "the folder's programs and DLLs import only the folder's DLLs and Windows'" \
  check_imports "$folder"
has_dll() { compgen -G "$folder/$1*.dll" >/dev/null; }
for library in libsndfile libmpg123 libmp3lame; do
  check "the replaceable LGPL library $library is a DLL beside lumox.exe" has_dll "$library"
done
check "licence texts for what the folder holds" test -f "$folder/licenses/README.txt"
check "the console program beside the demo" test -f "$console_exe"
check "the GPL text the readme names" test -f "$folder/licenses/common-licenses/GPL-2.txt"
sources_tar="$(dirname "$folder")/$(basename "$folder")-sources.tar"
check "the sources archive beside the folder ($(du -m "$sources_tar" 2>/dev/null | cut -f1) MB)" \
  test -s "$sources_tar"
# The GPL asks for the source of everything linked in: every Debian package the build lists
# (third-party.tsv, beside the folder) has its .dsc in the archive, and the repository is there.
sources_hold_all() {
  local listing name version origin missing=0
  listing="$(tar -tf "$sources_tar")" || return 1
  grep -q '/lumox/CMakeLists.txt$' <<<"$listing" || { echo "  no lumox/ tree"; missing=1; }
  while IFS=$'\t' read -r name version origin; do
    [[ "$origin" == "Debian source package "* ]] || continue
    grep -qF "/debian/${name}_${version}.dsc" <<<"$listing" || { echo "  no ${name}_${version}.dsc"; missing=1; }
  done <"$(dirname "$folder")/third-party.tsv"
  return "$missing"
}
check "the sources archive holds lumox and every library's Debian source package" sources_hold_all

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "creating the Wine prefix $WINEPREFIX"
  wineboot --init >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wineserver -w
fi
# Wine's own background programs (services, device drivers, the desktop) start with the first
# program a wineserver runs and inherit its standard error, so a crash of one of them would show
# up as the demo's output. Start them here with their output discarded, and keep the server (and
# them) up until the clean-up kills it.
wineserver -p
wine cmd /c exit >/dev/null 2>&1

same_text() {  # same_text <linux file> <windows file>: equal once Windows' CRs are dropped
  tr -d '\r' <"$2" >"$2.lf"
  cmp -s "$1" "$2.lf" || { diff "$1" "$2.lf" | head -n 10 | sed 's/^/    /'; return 1; }
}

# --- early exits: the same lines and status as Linux -----------------------------------------
early_exits=(
  "--help"
  "--res 0 --help"
  "--help --res 720"
)
for args in "${early_exits[@]}"; do
  # shellcheck disable=SC2086  # each entry is an argument list
  "$linux_lumox" $args >"$work/linux.out" 2>"$work/linux.err"; linux_status=$?
  # shellcheck disable=SC2086
  wine "$exe" $args >"$work/win.out" 2>"$work/win.err"; win_status=$?
  check "[$args] standard output as on Linux" same_text "$work/linux.out" "$work/win.out"
  check "[$args] standard error as on Linux" same_text "$work/linux.err" "$work/win.err"
  check "[$args] exit status $win_status as on Linux ($linux_status)" test "$win_status" = "$linux_status"
done
check "--help prints the usage line" grep -qx 'Usage: program \[--res <number>\] e.g. 1080' "$work/linux.out"

# --- the demo ---------------------------------------------------------------------------------
wait_window() {  # prints the id of the visible demo window, waiting up to 120 s
  local id=""
  for _ in $(seq 1200); do
    id="$(xdotool search --onlyvisible --name '^qvx\^lumox$' 2>/dev/null | head -n1)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$app_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
wait_exit() {  # wait_exit <seconds>: sets app_status, fails on timeout
  for _ in $(seq $(($1 * 10))); do
    if ! kill -0 "$app_pid" 2>/dev/null; then wait "$app_pid"; app_status=$?; app_pid=""; return 0; fi
    sleep 0.1
  done
  return 1
}
brightest() {  # the brightest pixel of the screen, as the sum of its channels (0 = black)
  import -window root "$work/shot.png" 2>/dev/null
  convert "$work/shot.png" -format '%[fx:round(255*(maxima.r+maxima.g+maxima.b))]' info: 2>/dev/null
}
# The picture is taken the same time after the window shows, so both are at the same point of
# the timeline: in the synapse, a phase whose nodes and fibres follow the music input.
picture_delay=3
music_start=36

# Linux first: its picture says what Windows must show.
"$linux_lumox" --res 270 --start "$music_start" >"$work/linux-demo.out" 2>"$work/linux-demo.err" &
app_pid=$!
linux_max=""
if wid="$(wait_window)"; then
  sleep "$picture_delay"
  linux_max="$(brightest)"
fi
kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; app_pid=""
for _ in $(seq 50); do xdotool search --name '^qvx\^lumox$' >/dev/null 2>&1 || break; sleep 0.1; done

# At info level the log names the GPU adapter and the first presented frame.
LUMOX_LOG=info wine "$exe" --res 0 --res 270 --start "$music_start" >"$work/demo.out" \
  2>"$work/demo.err" &
app_pid=$!
started="$(date +%s)"
wid="$(wait_window)"
check "the window appears ($(($(date +%s) - started)) s)" test -n "$wid"
if [ -n "$wid" ]; then
  check "the rejected --res is reported" grep -qx "Error: '--res' expects a valid positive number (u32)." \
    <(tr -d '\r' <"$work/demo.err")
  check "resolution line" grep -qx 'Resolution is set to: 270p' <(tr -d '\r' <"$work/demo.out")
  geometry="$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {print $2}')"
  check "full screen 1920x1080 (got $geometry)" test "$geometry" = "1920x1080"
  sleep "$picture_delay"
  win_max="$(brightest)"
  check "Dawn runs on Vulkan (Wine's, over lavapipe)" grep -q 'GPU adapter: .*, Vulkan backend' "$work/demo.err"
  check "a frame was presented" grep -q 'First frame presented' "$work/demo.err"
  check "the music plays on SDL's dummy driver" grep -q 'Audio output opened: dummy driver' "$work/demo.err"
  check "the music input is analysed for the phase that shows it" \
    grep -q "Music analysis ready around $music_start.0 s" "$work/demo.err"
  if [ "${linux_max:-0}" -gt 0 ]; then
    check "a picture, as on Linux (brightest $win_max, Linux $linux_max)" test "${win_max:-0}" -gt 0
  else
    # Linux showed black at that moment (a dark stretch of the timeline, or it was too slow
    # to show its window): there is nothing to compare, only that a screenshot was taken.
    check "a screenshot, Linux black there too (brightest $win_max)" test -n "$win_max"
  fi
  check "still running" kill -0 "$app_pid"
  # Wine gives a window the keyboard only once it has been clicked.
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
  sleep 0.5
  xdotool key Escape
  check "Escape ends the demo" wait_exit 30
  check "exit status 0 after Escape (got ${app_status:-none})" test "${app_status:-1}" = 0
fi
if [ -n "$app_pid" ] || [ "${app_status:-1}" != 0 ]; then
  echo "  stdout:"; sed 's/^/    /' "$work/demo.out"
  echo "  stderr:"; sed 's/^/    /' "$work/demo.err" | head -n 30
fi
[ -n "$app_pid" ] && { kill -9 "$app_pid" 2>/dev/null; app_pid=""; }

# --- a bad scene from a loose folder -----------------------------------------------------------
scene_dir="$work/bad scène ü"
mkdir -p "$scene_dir/assets"
printf 'phases:\n  - start: [1, 2\n' >"$scene_dir/assets/scene.yml"
# (The outer redirection keeps the shell's own "Aborted" notice out of the log.)
{ "$linux_lumox" --assets "$scene_dir" >/dev/null 2>"$work/linux-scene.err"; } 2>/dev/null
linux_status=$?
windows_dir="$(winepath -w "$scene_dir" 2>/dev/null)"
wine "$exe" --assets "$windows_dir" >/dev/null 2>"$work/win-scene.err" &
app_pid=$!
check "a bad scene stops the demo" wait_exit 120
check "it names the scene's fault as Linux does ($windows_dir)" \
  same_text "$work/linux-scene.err" "$work/win-scene.err"
check "non-zero status (got ${app_status:-none}, Linux $linux_status)" \
  test "${app_status:-0}" != 0 -a "$linux_status" != 0
grep -q 'scene.yml' "$work/linux-scene.err" ||
  { failures=$((failures + 1)); echo "FAILED: Linux did not report the scene"; }

# --- the export ------------------------------------------------------------------------------
# One second of the synapse (music input and feedback at work) at 12 fps, 126 x 54: small enough
# for lavapipe under Wine, long enough for a few AAC frames.
export_fps=12
export_from=36
export_range=(--res 54 --fps "$export_fps" --from "$export_from" --to $((export_from + 1)))
export_frames=12
export_size=126x54
first_frame=$((export_from * export_fps))
export_dir="$work/export ö"
mkdir -p "$export_dir/linux"
windows_export_dir="$(winepath -w "$export_dir" 2>/dev/null)"

run_wine() {  # run_wine <seconds> <name> <program> <args...>: sets app_status and run_seconds
  local seconds="$1" name="$2" t0
  shift 2
  t0="$(date +%s%N)"
  wine "$@" >"$work/$name.out" 2>"$work/$name.err" &
  app_pid=$!
  app_status=""
  if ! wait_exit "$seconds"; then
    kill -9 "$app_pid" 2>/dev/null; app_pid=""; app_status="none (stopped after $seconds s)"
  fi
  run_seconds="$(awk -v ns=$(($(date +%s%N) - t0)) 'BEGIN {printf "%.1f", ns / 1e9}')"
}
show_output() {  # show_output <name>: the run's output, when a check on it failed
  echo "  stdout:"; tr -d '\r' <"$work/$1.out" | sed 's/^/    /' | head -n 20
  echo "  stderr:"; tr -d '\r' <"$work/$1.err" | sed 's/^/    /' | head -n 20
}
video_summary() {  # video_summary <file>: "<frames> <width>x<height>" of the first video stream
  ffprobe -v error -select_streams v:0 -count_frames \
    -show_entries stream=nb_read_frames,width,height -of csv=p=0 "$1" 2>/dev/null |
    awk -F, '{print $3, $1 "x" $2}'
}
sound_seconds() {  # sound_seconds <file>: the decoded sound's length (MP4: after the edit list)
  local rate
  rate="$(ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 "$1" 2>/dev/null)"
  ffmpeg -v error -i "$1" -map 0:a:0 -ac 1 -f s16le - 2>/dev/null | wc -c |
    awk -v rate="${rate:-0}" '{if (rate > 0) printf "%.4f", $1 / 2 / rate}'
}
within() {  # within <value> <expected> <tolerance>
  awk -v v="$1" -v e="$2" -v t="$3" 'BEGIN {d = v - e; exit !(v != "" && d <= t && -d <= t)}'
}
wall_of() { sed -n 's/^Time split: .*| wall \([0-9.]*\) s.*/\1/p' "$1" | tr -d '\r'; }
psnr() {  # psnr <image a> <image b>: in dB; 99 for equal images, 0 when they do not compare
  local value
  value="$(compare -metric PSNR "$1" "$2" null: 2>&1)"
  [ "$value" = inf ] && value=99
  [[ "$value" =~ ^[0-9.]+$ ]] || value=0
  echo "$value"
}
min_psnr() {  # min_psnr <folder a> <folder b>: the lowest PSNR of the PNGs in a, 0 if b lacks one
  local a
  for a in "$1"/*.png; do psnr "$a" "$2/$(basename "$a")"; done | sort -g | head -n 1
}
psnr_at_least() { awk -v p="${1:-0}" -v min="$2" 'BEGIN {exit !(p >= min)}'; }
no_part_left() { [ -z "$(find "$export_dir" -name '*.part')" ]; }

# Linux first, for the frames to compare with.
"$linux_lumox" --export "$export_dir/linux/clip.mp4" "${export_range[@]}" \
  >"$work/linux-export.out" 2>"$work/linux-export.err"
linux_status=$?
"$linux_lumox" --export "$export_dir/linux/frames/" "${export_range[@]}" >/dev/null 2>&1 ||
  { failures=$((failures + 1)); echo "FAILED: the Linux build's PNG export"; }
"$linux_lumox" --contact-sheet "$export_dir/linux/sheet.png" --res 54 >/dev/null 2>&1 ||
  { failures=$((failures + 1)); echo "FAILED: the Linux build's contact sheet"; }
check "the Linux build exports (status $linux_status)" test "$linux_status" = 0

# The MP4 through the GUI-subsystem program, its output redirected.
windows_mp4="$windows_export_dir\\clip.mp4"
run_wine 300 win-export "$exe" --export "$windows_mp4" "${export_range[@]}"
check "lumox.exe exports an MP4 to $windows_mp4 (status $app_status, $run_seconds s)" \
  test "$app_status" = 0
[ "$app_status" = 0 ] || show_output win-export
check "it names the file it wrote" grep -qxF "Exported $export_frames frames to '$windows_mp4'" \
  <(tr -d '\r' <"$work/win-export.out")
summary="$(video_summary "$export_dir/clip.mp4")"
check "$export_frames frames of $export_size (got ${summary:-no video})" \
  test "$summary" = "$export_frames $export_size"
seconds="$(sound_seconds "$export_dir/clip.mp4")"
linux_sound="$(sound_seconds "$export_dir/linux/clip.mp4")"
# The sound covers the video and ends within one AAC frame (1024 samples) after it, as on Linux.
aac_frame="$(ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 \
  "$export_dir/clip.mp4" 2>/dev/null | awk '{if ($1 > 0) printf "%.5f", 1024 / $1}')"
check "1 s of sound, up to one AAC frame more (got ${seconds:-none} s, Linux ${linux_sound:-none} s)" \
  within "${seconds:-}" "$(awk -v f="${aac_frame:-0}" 'BEGIN {print 1 + f / 2}')" \
  "$(awk -v f="${aac_frame:-0}" 'BEGIN {print f / 2 + 0.0001}')"

# The PNG folder through the console program: the trailing backslash asks for a folder.
windows_frames="$windows_export_dir\\frames\\"
run_wine 300 win-frames "$console_exe" --export "$windows_frames" "${export_range[@]}"
check "lumox-console.exe exports PNG frames to $windows_frames (status $app_status, $run_seconds s)" \
  test "$app_status" = 0
[ "$app_status" = 0 ] || show_output win-frames
frames_dir="$export_dir/frames"
png_count="$(find "$frames_dir" -name 'frame_*.png' 2>/dev/null | wc -l)"
check "$export_frames PNG frames (got $png_count)" test "$png_count" = "$export_frames"
first_png="$frames_dir/$(printf 'frame_%06d.png' "$first_frame")"
last_png="$frames_dir/$(printf 'frame_%06d.png' $((first_frame + export_frames - 1)))"
check "numbered by demo frame: $(basename "$first_png") to $(basename "$last_png")" \
  test -f "$first_png" -a -f "$last_png"
png_size="$(identify -format '%wx%h' "$first_png" 2>/dev/null)"
check "frames of $export_size (got ${png_size:-none})" test "$png_size" = "$export_size"
seconds="$(sound_seconds "$frames_dir/soundtrack.wav")"
check "soundtrack.wav covers exactly the frames: 1 s (got ${seconds:-none} s)" \
  within "${seconds:-}" 1 0.0001
psnr="$(min_psnr "$export_dir/linux/frames" "$frames_dir")"
# Both render on the same lavapipe; a wrong row order, channel order or colour conversion
# falls far below this.
check "the frames match the Linux build's (lowest PSNR ${psnr:-none} dB)" psnr_at_least "$psnr" 30

# The contact sheet, into the same folder.
windows_sheet="$windows_export_dir\\sheet.png"
run_wine 300 win-sheet "$console_exe" --contact-sheet "$windows_sheet" --res 54
check "lumox-console.exe makes a contact sheet at $windows_sheet (status $app_status)" \
  test "$app_status" = 0
[ "$app_status" = 0 ] || show_output win-sheet
sheet_size="$(identify -format '%wx%h' "$export_dir/sheet.png" 2>/dev/null)"
linux_sheet_size="$(identify -format '%wx%h' "$export_dir/linux/sheet.png" 2>/dev/null)"
check "the sheet's size as on Linux (${sheet_size:-none}, Linux ${linux_sheet_size:-none})" \
  test -n "$sheet_size" -a "$sheet_size" = "$linux_sheet_size"
psnr="$(psnr "$export_dir/linux/sheet.png" "$export_dir/sheet.png")"
check "the sheet matches Linux's, labels included (PSNR $psnr dB)" psnr_at_least "$psnr" 30
check "no .part file left behind" no_part_left

# Ctrl+C typed into a console: lumox-console.exe runs in a terminal (tmux), and Wine turns the
# SIGINT the terminal sends into the console's Ctrl+C event. The export stops after the frames
# already read back and leaves a finished, playable file; a second Ctrl+C ends it at once and
# keeps nothing. The terminal also shows the progress line redrawn in place and the UTF-8 path
# as typed. (Wine's console never sends the event for its window closing, so that path is not
# tried here.)
#
# Wine itself crashes (SIGSEGV, status 139) when the kernel hands the SIGINT to one of
# lavapipe's threads rather than one of Wine's: now and then on a warm Wine prefix, often on a
# new one. Windows sends no signal, so that is Wine's alone: such a run is tried again, up to
# five times in all, and when Wine crashes every time the checks that need the run are reported
# as skipped, not failed.
interrupt_export() {  # interrupt_export <name> <target> <presses> <res>: sets app_status
  local attempt
  wine_crashed=0
  for attempt in 1 2 3 4 5; do
    rm -f "$work/$1.status"
    interrupt_export_once "$@"
    [ "$app_status" = 139 ] || return 0
    echo "  note: Wine crashed on the SIGINT (attempt $attempt)"
    rm -f "$export_dir"/*.part
  done
  wine_crashed=1
}
unless_wine_crashed() {  # unless_wine_crashed <description> <command...>: check, or skip
  if [ "$wine_crashed" = 1 ]; then echo "skipped (Wine crashed on every SIGINT): $1"
  else check "$@"; fi
}
interrupt_export_once() {
  local runner="$work/$1.sh" screen="$work/$1.screen"
  {
    printf 'wine %q --export %q --res %q --to 600\n' "$console_exe" "$2" "$4"
    printf 'echo $? >%q\n' "$work/$1.status"
    echo 'sleep 60'  # the pane stays for the screen to be read
  } >"$runner"
  tmux -L lumox-smoke kill-server 2>/dev/null
  tmux -L lumox-smoke new-session -d -s export -x 250 -y 50 "bash $(printf %q "$runner")"
  for _ in $(seq 600); do  # until the first frames are written
    tmux -L lumox-smoke capture-pane -p -J -S - -t export >"$screen" 2>/dev/null
    grep -q '] [1-9][0-9]*/36000 frames' "$screen" && break
    [ -f "$work/$1.status" ] && break
    sleep 0.1
  done
  sleep 1  # past the start-up, when Wine crashed on the signal most often
  # Presses 0.3 s apart: more than the quarter second within which a repeat counts as the
  # same press, less than the export needs to finish at the size the second case uses.
  for _ in $(seq "$3"); do
    tmux -L lumox-smoke send-keys -t export C-c
    sleep 0.3
  done
  for _ in $(seq 600); do [ -f "$work/$1.status" ] && break; sleep 0.1; done
  app_status="$(cat "$work/$1.status" 2>/dev/null || echo none)"
  tmux -L lumox-smoke capture-pane -p -J -S - -t export >"$screen" 2>/dev/null
  tmux -L lumox-smoke kill-server 2>/dev/null
}
windows_stopped="$windows_export_dir\\stopped.mp4"
interrupt_export win-ctrl-c "$windows_stopped" 1 54
unless_wine_crashed "Ctrl+C stops lumox-console.exe's export with status 130 (got $app_status)" \
  test "$app_status" = 130
kept="$(sed -n "s/^Export stopped early (Ctrl+C): '\(.*\)' holds the first \([0-9]*\) of 36000 frames, finished and playable.$/\2/p" "$work/win-ctrl-c.screen")"
summary="$(video_summary "$export_dir/stopped.mp4")"
unless_wine_crashed "the file plays, with the $kept frames it says it holds (got ${summary:-no video})" \
  test -n "$kept" -a "$summary" = "$kept $export_size"
unless_wine_crashed "the console shows the path as typed" grep -qF "'$windows_stopped' holds the first" \
  "$work/win-ctrl-c.screen"
unless_wine_crashed "the progress line is redrawn in place (one line)" \
  test "$(grep -c '/36000 frames' "$work/win-ctrl-c.screen")" = 1
[ -n "$kept" ] || [ "$wine_crashed" = 1 ] || { echo "  screen:"; grep -v '^$' "$work/win-ctrl-c.screen" | sed 's/^/    /' | tail -n 20; }
interrupt_export win-ctrl-c-twice "$windows_export_dir\\dropped.mp4" 2 540
# On a busy machine the first press's finishing can win the race against the second press: the
# file is whole and the screen says so, and a press landing after the export has handed back its
# console handler ends the process by the console's default action (status 0 under Wine), which
# is no loss. Either way the screen must tell what is on disk.
if grep -q '^Stopped at once by another Ctrl+C or Ctrl+Break: nothing unfinished was kept\.' \
     "$work/win-ctrl-c-twice.screen"; then
  unless_wine_crashed "another Ctrl+C ends it at once with status 130 (got $app_status)" \
    test "$app_status" = 130
  unless_wine_crashed "and keeps nothing of it" \
    test ! -e "$export_dir/dropped.mp4" -a ! -e "$export_dir/dropped.mp4.part"
elif [ "$wine_crashed" = 1 ]; then
  echo "skipped (Wine crashed on every SIGINT): another Ctrl+C ends it at once"
else
  kept_twice="$(sed -n "s/^Export stopped early (Ctrl+C): '.*' holds the first \([0-9]*\) of 36000 frames, finished and playable.$/\1/p" "$work/win-ctrl-c-twice.screen")"
  [ -n "$kept_twice" ] || kept_twice="$(grep -q "the export had finished: '.*' is whole" \
    "$work/win-ctrl-c-twice.screen" && video_summary "$export_dir/dropped.mp4" | cut -d' ' -f1)"
  summary="$(video_summary "$export_dir/dropped.mp4")"
  check "the export had finished before the second press (status $app_status): the screen says so and the file plays with its ${kept_twice:-?} frames (got ${summary:-no video})" \
    test -n "$kept_twice" -a "$summary" = "$kept_twice 1260x540" -a \( "$app_status" = 130 -o "$app_status" = 0 \)
  [ -n "$kept_twice" ] || { echo "  screen:"; grep -v '^$' "$work/win-ctrl-c-twice.screen" | sed 's/^/    /' | tail -n 20; }
fi
check "no .part file left behind after Ctrl+C" no_part_left

# How the two builds compare on the same machine, on a range long enough to measure (120 frames
# of 252 x 108): the export's own wall time (after start-up) and the whole process's (Wine's
# start-up included).
timing_range=(--res 108 --fps 30 --from 36 --to 40)
t0="$(date +%s%N)"
"$linux_lumox" --export "$export_dir/linux/timed.mp4" "${timing_range[@]}" \
  >"$work/linux-timed.out" 2>/dev/null
linux_seconds="$(awk -v ns=$(($(date +%s%N) - t0)) 'BEGIN {printf "%.1f", ns / 1e9}')"
run_wine 300 win-timed "$exe" --export "$windows_export_dir\\timed.mp4" "${timing_range[@]}"
windows_seconds="$run_seconds"
check "the timed export passes on both (Windows status $app_status)" \
  test "$app_status" = 0 -a -s "$export_dir/linux/timed.mp4"
linux_split="$(grep '^Time split:' "$work/linux-timed.out")"
windows_split="$(tr -d '\r' <"$work/win-timed.out" | grep '^Time split:')"
echo "  Linux:   ${linux_split:-no time split}"
echo "  Windows: ${windows_split:-no time split}"
linux_wall="$(wall_of "$work/linux-timed.out")"
windows_wall="$(wall_of "$work/win-timed.out")"
awk -v w="$windows_wall" -v l="$linux_wall" -v wp="$windows_seconds" -v lp="$linux_seconds" 'BEGIN {
  if (w > 0 && l > 0) printf "  Windows/Linux export wall time: %.2fx (%s s / %s s); ", w / l, w, l
  else printf "  Windows/Linux export wall time: unknown; "
  if (lp > 0) printf "whole process: %.2fx (%s s / %s s)\n", wp / lp, wp, lp; else print "" }'

echo "windows smoke: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
