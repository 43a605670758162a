// What the desktop program does differently on each system, each in one
// place. On Linux the launcher and the terminal do these parts, so here they
// do nothing; on Windows the program does them itself.
#pragma once

#include <string>
#include <string_view>

#include "media/sdl/command_line.h"

namespace media::sdl {

// Windows: a windowed program has no console of its own; its --help,
// --version and error lines go to the console it was started from, if any.
void useStartingConsole();

// Windows: enters the game folder, the program's own folder when the game
// may write there (a portable install), else %LOCALAPPDATA%\Orbit Ranger
// with the banks copied in, and there a fresh high-score file when none is
// there yet; file names of the options are made absolute first. One line on
// failure, empty on success.
std::string enterGameFolder(DesktopOptions& options);

// Windows: shows a sentence that ends the game in a message box as well.
void tellThePlayer(std::string_view sentence);

}  // namespace media::sdl
