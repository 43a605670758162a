#include "media/sdl/desktop_system.h"

namespace media::sdl {

// The terminal the game was started from is its console already.
void useStartingConsole() {}

// The launcher starts the game in the player's game folder.
std::string enterGameFolder(DesktopOptions&) { return {}; }

// Standard error reaches the terminal or the desktop's log.
void tellThePlayer(std::string_view) {}

}  // namespace media::sdl
