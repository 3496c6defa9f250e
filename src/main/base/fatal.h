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
