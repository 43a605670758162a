// A run already computed, sent to a board as a live run: its recording's
// lines all at once, or each at the real time the run reached its poll,
// the recorded rests included, so that spectators see it at the speed it
// was played.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/live/live_sender.h"

namespace orsim {

struct ComputedRun {
    std::string recording;           // with its end line
    std::vector<double> pollTimes;   // the virtual time at which each poll was reached, from the first
    double endTime = 0;              // the virtual time at the run's end
};

// A recording's line with when it is sent (seconds from the start) and the
// polls the game had made by then.
struct TimedLine {
    double at = 0;
    std::uint64_t polls = 0;
    std::string text;
};

// The run in the time of its play: its polls' times moved on by the rests
// before them.
struct PlayTimes {
    std::vector<TimedLine> lines;
    std::vector<double> reached;  // when each poll was reached, from the first
};
PlayTimes timeOfPlay(const ComputedRun& run);

// Streams `run` (in real time or at once) and prints the live run's
// address at the start and its place on the board at the end. Returns the
// exit status: 0 once the run has ended on the board, 1 when it could not
// be started or stopped.
int streamLive(const media::live::LiveTarget& target, bool realTime, const ComputedRun& run);

}  // namespace orsim
