// src/main/base, what everything stands on: fatal() below, the logger (logger) and whole-file
// reads (file_bytes).
// Layer: the floor (src/main/base, store, scene, music), with no GPU and no window. base includes
// nothing of ours; the rest of the floor stands on it. Checked by cmake/check_layers.cmake.
//
// The one way the program gives up: a message naming what failed goes to standard error and the
// process terminates at once, abnormally, without releasing anything (no destructors run).
// Used for every failure that leaves the demo unable to run; callable from any thread.
#pragma once

#include <string_view>

[[noreturn]] void fatal(std::string_view what);

// Makes fatal() end the process with `status` instead of abnormally, still at once and without
// releasing anything. For the export modes, which promise their callers an exit status (1 when
// the export cannot run) rather than an abort. Set by main() before any other work; like the
// logger, it holds for the whole process.
void end_fatal_errors_with_status(int status);
