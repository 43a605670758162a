/*
 * Writes one line to standard output, coloured with ANSI codes only when that output is a
 * terminal, and flushes it at once.
 */
#include "media/console_echo.h"

#include <unistd.h>

#include <cstdio>

namespace media {

namespace {

// The ANSI foreground code of each text-screen colour.
constexpr int AnsiForeground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

}  // namespace

void echoToConsole(std::string_view line, int colour) {
    const bool terminal = isatty(fileno(stdout)) != 0;
    // A colour outside 0..15 sets no code, though the reset below still follows on a terminal.
    if (terminal && colour >= 0 && colour < 16) std::printf("\x1b[%dm", AnsiForeground[colour]);
    std::fwrite(line.data(), 1, line.size(), stdout);
    if (terminal) std::fputs("\x1b[0m", stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace media
