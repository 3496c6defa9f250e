// The one way the program gives up: a message naming what failed goes to standard error and the
// process terminates at once, abnormally. Only the shell (main.cpp, the event loop, the window)
// and the tools call it; the layers below throw Error and the shell ends the program with its
// message. Callable from any thread.
#pragma once

#include <string_view>

[[noreturn]] void fatal(std::string_view what);
