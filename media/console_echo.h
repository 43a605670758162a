// Lines echoed to the shell that started the program, so that what the
// program leaves on its last text screen can still be read after its window
// has closed.
#pragma once

#include <string_view>

namespace media {

// Writes `line` and a new line to standard output, in text colour `colour`
// (0..15, the text screen's colours) when standard output is a terminal,
// plain otherwise.
void echoToConsole(std::string_view line, int colour);

}  // namespace media
