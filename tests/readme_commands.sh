#!/usr/bin/env bash
# Runs every command of README.md's "Quick start", "Watching" and "Making videos" sections, so
# the README cannot drift from the program: each line of their `sh` code blocks (a block opened
# with ```sh; plain ``` blocks are synopses, not commands) is run in a fresh folder and must end
# with status 0. A command that starts the live demo is stopped with Escape once its window is
# up; an export's or contact sheet's output must exist afterwards.
#
# Usage: with_xvfb readme_commands.sh [--full] [<lumox binary>]
#   The README's commands name build-release/bin/lumox, where tools/run-demo.sh puts it. Without
#   --full that path stands for <lumox binary> (the build under test) and tools/run-demo.sh is
#   left out. With --full (CI) both run as written, from the repository's root: run-demo.sh
#   installs what is missing, builds build-release/ and starts the demo, as for a newcomer.
set -u
full=false
if [ "${1:-}" = "--full" ]; then full=true; shift; fi
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
lumox="$(realpath -m "${1:-$repo/build-release/bin/lumox}")"
. "$repo/tests/window/script_checks.sh"

window_wait=600  # start-up on a loaded machine without a GPU can take minutes
if $full; then window_wait=3600; fi  # run-demo.sh installs and builds before the window shows

# The lines of the sh blocks in the three sections, one command a line (comments dropped).
readme_commands() {
  awk '
    /^## / { in_section = ($0 ~ /^## (Quick start|Watching|Making videos)$/) }
    /^```/ { if (in_block) { in_block = 0; next } if (in_section && $0 == "```sh") in_block = 1; next }
    in_block { sub(/[ \t]+#.*$/, ""); if ($0 != "") print }
  ' "$repo/README.md"
}

wait_window() {  # wait_window <pid>: true once the demo's window is visible
  local deadline=$(( $(date +%s) + window_wait ))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    xdotool search --onlyvisible --name '^qvx\^lumox$' >/dev/null 2>&1 && return 0
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

wait_exit() {  # wait_exit <pid> <seconds>: the status, or fails when it does not end in time
  local deadline=$(( $(date +%s) + $2 ))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    if ! kill -0 "$1" 2>/dev/null; then wait "$1"; status=$?; return 0; fi
    sleep 0.2
  done
  return 1
}

# What a command must have written: the argument after --export or --contact-sheet, or the last
# argument of ImageMagick's convert.
outputs_of() {
  local previous="" last=""
  for word in $1; do
    case "$previous" in --export|--contact-sheet) echo "$word" ;; esac
    previous="$word"; last="$word"
  done
  case "$1" in convert\ *) echo "$last" ;; esac
}

output_written() {  # output_written <path>: a non-empty file, or a folder holding frames
  if [ "${1%/}" != "$1" ]; then ls "$1"frame_*.png >/dev/null 2>&1; else [ -s "$1" ]; fi
}

commands="$(readme_commands)"
[ -n "$commands" ] || { echo "FAILED: no commands found in README.md"; exit 1; }
here="$work/run"
mkdir -p "$here"

while IFS= read -r line; do
  command="$line"
  case "$line" in
    tools/run-demo.sh*)
      if ! $full; then echo "skipped (runs in CI with --full): $line"; continue; fi
      command="$repo/$line" ;;
    build-release/bin/lumox*)
      command="$lumox${line#build-release/bin/lumox}" ;;
  esac
  echo "--- $line"
  failures_before=$failures
  live=false
  case "$line" in build-release/bin/lumox*|tools/run-demo.sh*) live=true ;; esac
  case " $line " in *" --help "*|*" --export "*|*" --contact-sheet "*) live=false ;; esac
  (cd "$here" && exec bash -c "exec $command") </dev/null >"$work/out" 2>"$work/err" &
  app_pid=$!
  limit=1800
  if $live; then
    limit=120  # after Escape
    if wait_window "$app_pid"; then
      check "its window shows" true
      id="$(xdotool search --onlyvisible --name '^qvx\^lumox$' | head -n1)"
      xdotool windowfocus --sync "$id" 2>/dev/null
      xdotool key --window "$id" Escape 2>/dev/null
    else
      check "its window shows" false
      limit=0
    fi
  fi
  if wait_exit "$app_pid" "$limit"; then
    app_pid=""
    check "it ends with status 0 (got $status)" test "$status" -eq 0
  else
    check "it ends within $limit s" false
  fi
  case "$line" in
    *" --help"*) check "it prints the usage line first" \
                   test "$(head -n1 "$work/out")" = "Usage: program [--res <number>] e.g. 1080" ;;
  esac
  for output in $(outputs_of "$line"); do
    check "it writes $output" output_written "$here/$output"
  done
  if [ "$failures" -gt "$failures_before" ]; then
    echo "--- stdout"; tail -n 20 "$work/out"; echo "--- stderr"; tail -n 20 "$work/err"
  fi
  [ -n "${app_pid:-}" ] && { kill -9 "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; app_pid=""; }
done <<<"$commands"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
