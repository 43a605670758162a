// What the runner writes: screen dumps, the sound log, the trace and the
// closing summary line.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "game/state.h"
#include "media/media.h"
#include "media/screen/display.h"
#include "media/sound/sound_queue.h"
#include "media/trace.h"

namespace orsim {

// The picture of a --dump-png: RGB bytes, row by row.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// The graphics screen through its palette (320x200), or the text screen
// with 8x16 glyphs (640x400) when the text screen is shown.
Image renderSnapshot(const media::DisplaySnapshot& snapshot);

// Return false when the file cannot be written.
bool writeScreenDump(const media::DisplaySnapshot& snapshot, const std::string& path);
bool writePng(const Image& image, const std::string& path);

// "tone\t440\t33", "silent\t0\t10" or "gap\t0\t22", without a newline.
std::string soundLogLine(const media::SoundEntry& entry);

// {"time":1.234567,"type":"hit","points":30}, without a newline.
std::string traceLine(double time, std::string_view type, std::initializer_list<media::TraceField> fields);

struct Summary {
    std::uint64_t polls = 0;
    double seconds = 0.0;
    game::GameState state;
    std::string stop;
};

// The closing line, without a newline.
std::string summaryLine(const Summary& summary);

}  // namespace orsim
