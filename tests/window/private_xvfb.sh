# Sourced by the scripts that run the real program in a window (window tests, start-up benchmark).
# start_private_xvfb <folder>: starts Xvfb (1920x1080) on a display number it picks itself
# (-displayfd, so parallel runs never collide), sets xvfb_pid, exports DISPLAY and the dummy SDL
# audio driver. Returns 1, showing the server's log, when no display came up.
start_private_xvfb() {
  local folder="$1"
  Xvfb -displayfd 4 -screen 0 1920x1080x24 -nolisten tcp 4>"$folder/display" 2>"$folder/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$folder/display" ] && break; sleep 0.1; done
  if [ ! -s "$folder/display" ]; then cat "$folder/xvfb.log" >&2; return 1; fi
  export DISPLAY=":$(head -n1 "$folder/display")"
  export SDL_AUDIODRIVER=dummy
}
