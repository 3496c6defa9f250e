#include "main/shell/fatal.h"

#include <cstdio>
#include <cstdlib>

#include "main/base/console.h"

#if defined(_WIN32)
#include <windows.h>
#endif

void fatal(std::string_view what) {
    std::fflush(stdout);
    print_line(what, stderr);
#if defined(_WIN32)
    // The C run-time's abort() opens a "Runtime error" message box in a GUI-subsystem program and
    // waits for a click, which would hang an unattended run. Terminating the process directly
    // stops every thread at once and runs no clean-up, like abort(); 3 is abort()'s status there.
    TerminateProcess(GetCurrentProcess(), 3);
#endif
    std::abort();
}
