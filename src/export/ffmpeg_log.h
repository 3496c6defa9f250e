// FFmpeg's own diagnostics (libx264's settings summary, AAC warnings, muxer notices) go through
// the program's logger like every other library's, at matching levels, instead of straight to
// standard error where they would break into the progress line. Installed once per process;
// FFmpeg may log from any of its threads.
#pragma once

void route_ffmpeg_log_to_logger();
