#include "main/base/background_thread.h"

#if defined(_WIN32)
#include <windows.h>
#elif !defined(__EMSCRIPTEN__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

void lower_this_thread_priority() {
#if defined(_WIN32)
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#elif defined(__EMSCRIPTEN__)
    // The browser schedules the page's threads itself: there is no priority to lower.
#else
    // On Linux the nice value belongs to the thread: its id is a PRIO_PROCESS "process" id.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
}
