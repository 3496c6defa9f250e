// with_xvfb: runs one command under a private Xvfb, for the scripts that drive the real program
// in a window (the window test, the start-up benchmark). The same starter the C++ tests use
// (XvfbDisplay), on a 1920x1080 screen; DISPLAY points at it and SDL plays into its dummy audio
// driver. Ends with the command's exit status (1 when no display came up, 127 when the command
// cannot be started); the server stops when the command ends.
//
//   with_xvfb <command> [args...]
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

#include "support/xvfb_display.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: with_xvfb <command> [args...]\n", stderr);
        return 2;
    }
    const XvfbDisplay xvfb(kFullHdScreen);
    if (!xvfb.running()) {
        std::fputs("with_xvfb: Xvfb did not start\n", stderr);
        return 1;
    }
    setenv("DISPLAY", xvfb.name().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("with_xvfb: fork");
        return 1;
    }
    if (pid == 0) {
        execvp(argv[1], argv + 1);
        std::perror("with_xvfb: exec");
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}
