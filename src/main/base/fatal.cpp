#include "main/base/fatal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "main/base/console.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// Read by whichever thread fails; -1 while the end is abnormal.
std::atomic<int> chosen_status{-1};

}  // namespace

void end_fatal_errors_with_status(int status) { chosen_status.store(status); }

void fatal(std::string_view what) {
    std::fflush(stdout);
    print_line(what, stderr);
    if (const int status = chosen_status.load(); status >= 0) {
#if defined(_WIN32)
        TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
#endif
        std::_Exit(status);
    }
#if defined(_WIN32)
    // The C run-time's abort() opens a "Runtime error" message box in a GUI-subsystem program and
    // waits for a click, which would hang an unattended run. Terminating the process directly
    // stops every thread at once and runs no clean-up, like abort(); 3 is abort()'s status there.
    TerminateProcess(GetCurrentProcess(), 3);
#endif
    std::abort();
}
