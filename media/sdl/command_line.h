// oranger's command line: what a run is asked to do, and the usage text.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "media/sdl/settings.h"

namespace media::sdl {

// What the options ask of a run; unset fields leave the choice to the
// remembered settings.
struct DesktopOptions {
    std::optional<bool> fullscreen;  // --fullscreen, --window
    std::optional<int> scale;        // --scale N: the window is N times 320x240
    bool mute = false;               // --mute
    std::string recordPath;          // --record FILE
    std::string replayPath;          // --replay FILE
    std::optional<double> replaySpeed;  // --speed 1|2|4|max
    std::string liveBoard;              // --live URL: the run goes live on this board
    std::string liveName;               // --name NAME: the player's name there
    bool liveSubmit = true;             // --no-submit keeps the live run off the board
};

struct CommandLine {
    enum class Outcome { Run, Help, Version, Error };
    Outcome outcome = Outcome::Run;
    DesktopOptions options;
    std::string error;  // for Outcome::Error: one line, without the program's name
};

// Reads the arguments after the program's name.
CommandLine parseCommandLine(std::span<const char* const> args);

// The settings of a run: `remembered`, with what the options ask on top.
Settings settingsForRun(Settings remembered, const DesktopOptions& options);

// The --help text, one option a line.
std::string usageText();

}  // namespace media::sdl
