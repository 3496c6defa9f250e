#!/usr/bin/env bash
# Start-up failures of the real program, one row each: what it prints to standard error and how
# it ends. Every one must end abnormally (a signal or a non-zero status) with its message, after
# the library code below the shell has released what it had built on the way up (a hang there
# shows as a timeout). With --table the rows are printed (end, then the standard error with the
# machine's paths taken out) for comparing two builds instead of checked.
# Usage: with_xvfb --small start_failures.sh <lumox binary> <assets folder> [--table]
set -u
lumox="$1"
assets="$2"
table="${3:-}"
. "$(dirname "${BASH_SOURCE[0]}")/script_checks.sh"

# Generous: start-up on a loaded two-core machine can take many times its usual seconds.
limit=240

# demo_copy <name>: a copy of the shipped assets under $work/<name>, for --assets.
demo_copy() {
  mkdir -p "$work/$1"
  cp -r "$assets" "$work/$1/assets"
  echo "$work/$1"
}

broken_scene="$(demo_copy broken_scene)"
printf 'phases: [\n  - {start: 0\n' >"$broken_scene/assets/scene.yml"

missing_include="$(demo_copy missing_include)"
first_shader="$(ls "$missing_include/assets/shaders/"*.wgsl | head -n1)"
{ echo '#include "no_such_part.wgsl"'; cat "$first_shader"; } >"$first_shader.new"
mv "$first_shader.new" "$first_shader"

# run_case <name> <env assignment or -> <args...>: sets $end and $err_file.
run_case() {
  local name="$1" env_set="$2"; shift 2
  err_file="$work/$name.err"
  if [ "$env_set" = - ]; then
    timeout -s KILL "$limit" "$lumox" "$@" >"$work/$name.out" 2>"$err_file"
  else
    env "$env_set" timeout -s KILL "$limit" "$lumox" "$@" >"$work/$name.out" 2>"$err_file"
  fi
  local status=$?
  if [ "$status" -eq 137 ]; then end="timeout"
  elif [ "$status" -gt 128 ]; then end="signal $((status - 128))"
  else end="status $status"; fi
}

abnormal() { [ "$end" != "status 0" ] && [ "$end" != timeout ]; }
says() { grep -qF -- "$1" "$err_file"; }

# name | environment | expected message | arguments
cases=(
  "broken_scene|-|scene.yml|--res 108 --assets $broken_scene"
  "missing_include|-|no_such_part.wgsl|--res 108 --assets $missing_include"
  "res_too_large|-|exceeds the GPU's largest 2D texture|--res 100000"
  "no_audio_device|SDL_AUDIODRIVER=no_such_driver|Failed to open audio output|--res 108"
)

for row in "${cases[@]}"; do
  IFS='|' read -r name env_set message args <<<"$row"
  # shellcheck disable=SC2086 # the arguments are split on purpose
  run_case "$name" "$env_set" $args
  if [ "$table" = --table ]; then
    echo "== $name: $end"
    sed -e "s#$work#<work>#g" "$err_file"
  else
    check "$name ends abnormally ($end)" abnormal
    check "$name says \"$message\"" says "$message"
  fi
done

[ "$table" = --table ] && exit 0
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
