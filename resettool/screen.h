// The text screen of the reset tool: each operation goes to the media
// layer's text screen and is shown on the terminal.
#pragma once

#include <string_view>

namespace topwipe::screen {

void clear();
void setColour(int colour);
void locate(int row, int column);
void print(std::string_view text, bool endLine);

// A line the terminal has echoed: kept on the text screen, cursor on the
// next line, as the echo left it.
void echoed(std::string_view line);

}  // namespace topwipe::screen
