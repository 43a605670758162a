// The terminal as a text screen, for the reset tool: standard output shows
// the text (colours and cursor moves only when it is a terminal), standard
// input gives typed lines with the terminal's own editing and echo.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "media/platform.h"

namespace media::terminal {

// True when standard output is a terminal (colours and cursor control on).
bool isTerminal();

// Clears the terminal and puts the cursor top left.
void clear();
// Foreground colour 0..15 of the text screen; 16..31 blink.
void setColour(int colour);
// Moves the cursor to row and column, both from 1.
void moveTo(int row, int column);
// Writes code page 437 text (shown as UTF-8); with endLine a new line follows.
void write(std::string_view cp437Text, bool endLine);
// Back to the terminal's own colours.
void resetColours();

// One line typed on standard input without its line end, as code page 437;
// nothing at end of input. Input that is not a terminal is not echoed, so
// its line end is written to standard output in place of the echo.
std::optional<std::string> readLine();

// From now on an interrupt (Ctrl-C), hangup or termination restores the
// terminal's colours and modes before the program dies of the signal.
void restoreOnSignals();

// The backend of a program that runs on the terminal: no pacing, no sound.
// A fatal report reaches the terminal through standard error; on a terminal
// the platform then waits for one key.
class TerminalPlatform final : public Platform {
public:
    void advanceTo(double) override {}
    void beforePoll(std::uint64_t) override {}
    double waitForSound(double now, const std::function<bool()>&) override { return now; }
    void soundStarted(double) override {}
    void soundStopped() override {}
    void fatalShown(std::string_view message) override;
};

}  // namespace media::terminal
