/*
 * Prints one line of program text to stdout as UTF-8, wrapped in an ANSI colour code and a reset
 * only when stdout is a terminal and the colour is 0..15.
 */
#include "media/media.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "media/text/ansi_colours.h"
#include "media/text/cp437.h"

namespace media {

void echoToConsole(std::string_view line, int colour) {
    const bool terminal = isatty(fileno(stdout)) != 0;
    if (terminal && colour >= 0 && colour < 16) std::printf("\x1b[%dm", AnsiForeground[colour]);
    const std::string text = cp437ToUtf8(line);
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (terminal) std::fputs("\x1b[0m", stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace media
