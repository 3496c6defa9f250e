/*
 * Forks and execs Xvfb with -displayfd aimed at a pipe, then reads the display number it writes
 * back. It gives up when no byte arrives within ten seconds. name_ stays empty on any failure,
 * which running() reports. The destructor sends SIGTERM and reaps the child.
 */
#include "support/xvfb_display.h"

#include <cerrno>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kStartTimeoutMs = 10000;

}  // namespace

XvfbDisplay::XvfbDisplay(const char* screen) {
    int fds[2];
    if (pipe(fds) != 0) return;
    // The pipe is made without close-on-exec, so Xvfb inherits the write end under this same
    // number.
    const std::string write_fd = std::to_string(fds[1]);

    pid_ = fork();
    if (pid_ < 0) {
        close(fds[0]);
        close(fds[1]);
        return;
    }
    if (pid_ == 0) {
        // The server must not outlive a test that crashes, nor hold the test's output pipes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        const int null_fd = open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            dup2(null_fd, STDIN_FILENO);
            dup2(null_fd, STDOUT_FILENO);
            dup2(null_fd, STDERR_FILENO);
        }
        execlp("Xvfb", "Xvfb", "-displayfd", write_fd.c_str(), "-screen", "0", screen,
               "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent drops its write end so that if Xvfb dies without writing, read returns end of
    // file at once instead of waiting out the timeout.
    close(fds[1]);

    // The server writes its display number and a newline once it accepts connections.
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    while (poll(&wait, 1, kStartTimeoutMs) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number.push_back(c);
    }
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
}

XvfbDisplay::~XvfbDisplay() {
    // pid_ stays -1 when pipe or fork failed, so there is no child to stop.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Waiting reaps the child so no zombie remains, retrying when a signal interrupts it.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}
