// The runner's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/screen/layout.h"

namespace orsim {

struct Options {
    std::string dataDir;
    std::string keysFile;  // empty: no keys
    std::optional<std::uint64_t> untilPoll;
    std::optional<double> untilTime;
    std::string dumpScreen;
    std::string dumpPng;
    std::string soundLog;
    std::string audio;
    std::string trace;
    std::string record;  // empty: no recording
    std::string video;   // empty: no video
    std::optional<media::Size> videoSize;
    std::optional<double> videoRestLimit;  // seconds
    std::string live;          // the board's address; empty: not live
    std::string name;          // the player's name on the board
    bool liveRealTime = false;  // --speed 1; else max
    bool submit = true;         // false: --no-submit
    bool help = false;
};

// A command line that cannot be run; what() says why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the arguments after the program name; throws UsageError.
Options parseArguments(const std::vector<std::string>& arguments);

// The text of --help.
const char* usageText();

}  // namespace orsim
