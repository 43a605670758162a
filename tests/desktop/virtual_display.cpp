/*
 * Starts Xvfb with -displayfd, which writes its chosen display number and a newline to a pipe; the
 * constructor reads that number, waiting up to ten seconds for each byte, and names the display
 * ":N". Closing the parent's write end lets the read end if the server dies early.
 */
#include "virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <vector>

namespace desktop_test {

VirtualDisplay::VirtualDisplay(const std::string& screen) {
    // Xvfb picks a free display number itself and writes it to the pipe.
    int fds[2];
    if (pipe(fds) != 0) return;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                             "-nolisten", "tcp"},
                    std::vector<std::string>{}, std::string{}, "/dev/null");
    ::close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    std::string number;
    char c = 0;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
}

}  // namespace desktop_test
