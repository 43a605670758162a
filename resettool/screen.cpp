/*
 * Each operation is sent twice, first to the media layer's text screen and then to the terminal,
 * so both show the same state.
 */
#include "resettool/screen.h"

#include "media/headless/terminal.h"
#include "media/media.h"

namespace topwipe::screen {

void clear() {
    media::clearScreen();
    media::terminal::clear();
}

void setColour(int colour) {
    media::setColour(colour);
    media::terminal::setColour(colour);
}

void locate(int row, int column) {
    media::locate(row, column);
    media::terminal::moveTo(row, column);
}

void print(std::string_view text, bool endLine) {
    media::printText(text, endLine);
    media::terminal::write(text, endLine);
}

// Only the media screen is written, because the terminal already shows the line it echoed.
void echoed(std::string_view line) { media::printText(line, true); }

}  // namespace topwipe::screen
