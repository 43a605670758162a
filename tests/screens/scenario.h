// Runs a piece of the program on the headless backend in a child process of
// its own, so that every run starts from the program's initial state (random
// sequence, keyboard buffer, screen, sound) whatever ran before it, and in a
// data folder of its own holding small generated bank files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/state.h"
#include "media/input/key_script.h"
#include "media/screen/display.h"
#include "media/sound/sound_queue.h"

namespace screens_test {

// Colour of every pixel of frame k in the generated banks, so that a test can
// tell which bank a frame came from. Each frame also has a white border.
constexpr int GameFrameColour(int k) { return 32 + k; }      // ship, alien, expld
constexpr int EndingFrameColour(int k) { return 128 + k; }   // orh1 (10..18), orh0 (19..26)

struct DataFolder {
    bool shipBank = true, alienBank = true, expldBank = true, orh0Bank = true, orh1Bank = true;
    // Bank files cut to this many bytes (the file name, then the size).
    std::vector<std::pair<std::string, std::size_t>> shortened;
    std::optional<std::int16_t> storedHighScore = 0;  // no orscore.hi when empty
};

struct Scenario {
    void (*program)() = nullptr;  // runs on the program thread
    std::string keyScript;        // in the runner's key script language
    std::optional<std::uint64_t> untilPoll;
    std::optional<double> untilTime;  // virtual seconds
    DataFolder data;
};

struct Outcome {
    int status = 0;
    std::string reason;  // "poll", "farewell", "fatal: MESSAGE", a program's own
    std::uint64_t polls = 0;
    std::optional<std::string> fatalMessage;
    game::GameState state;
    std::string skipKey;
    std::unique_ptr<media::DisplaySnapshot> display = std::make_unique<media::DisplaySnapshot>();
    std::vector<media::SoundEntry> sounds;
    std::vector<std::string> traces;  // "type name=value ..."
    std::vector<double> traceTimes;   // the virtual time of each
    std::vector<std::uint8_t> frameStore;
    // orscore.hi as the run left it; empty when there is none.
    std::vector<std::uint8_t> scoreFile;

    int pixel(int x, int y) const { return display->pixels[static_cast<std::size_t>(y * 320 + x)]; }
    int tones() const;  // queued tone entries
};

Outcome runScenario(const Scenario& scenario);

}  // namespace screens_test
