// What the terminal needs of the system: which standard streams are a
// terminal, raw bytes in and out, one key without echo, and its modes put
// back when a signal ends the program. Linux: a terminal with termios;
// Windows: the console, switched to UTF-8 and ANSI control sequences.
#pragma once

#include <string_view>

namespace media::terminal {

bool outputIsTerminal();
bool inputIsTerminal();
bool errorIsTerminal();

// Writes all of `bytes` (UTF-8) to standard output, as far as it takes them.
void writeOut(std::string_view bytes);
// The next byte of standard input (UTF-8), -1 at its end.
int readIn();

// Waits for one key press, without echo and without waiting for Enter.
void waitForKey();

// From now on an interrupt, hangup or termination puts the terminal's modes
// back (and its colours, when `coloured`) before the program dies of it.
void restoreModesOnSignals(bool coloured);

}  // namespace media::terminal
