# Shared by the whole-program test scripts (sourced, not run): a private work folder, the
# running program's process killed and the folder removed on exit, the check counters, and the
# display guard. A script sets app_pid while its program runs.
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
