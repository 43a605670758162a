// When the connection to the display goes (the X server ends, or another
// client kills ours), Xlib would end the process from inside its own call
// while the program thread still runs. Instead the program says so in one
// line and stops at once with status 1, running no exit handlers that could
// race the other threads. Files the game writes are replaced whole, so
// nothing is left half written.
#pragma once

namespace media::sdl {

// Installs the handler when the window is on an X display; elsewhere does
// nothing.
void stopCleanlyWhenTheDisplayGoes();

}  // namespace media::sdl
