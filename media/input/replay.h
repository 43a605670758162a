// Watching a recorded run: the recording checked for this version, the run
// started from the high score its header holds (the player's own file is
// neither read nor written), the recorded keys fed in at their polls while
// the player's keys stay out of the game, and the run ended where the
// recorded one stopped. The window and the page replay alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "media/input/key_recording.h"

namespace media {

// A recording read for a replay by version `ours`, or why it cannot be
// replayed: "line N: FAULT".
struct ReplayReading {
    std::optional<Recording> recording;
    std::string error;
};
ReplayReading readReplay(std::string_view text, std::string_view ours);

// Why `text` is no recording of this game (it lacks the header's first
// line, so a plain key script is none either), or nothing when it is one.
std::optional<std::string> notARecording(std::string_view text);

class Replay {
public:
    // Prepares the run about to begin: its high-score file, the player's
    // keys kept out.
    explicit Replay(const Recording& recording);

    // Just before the n-th key poll: the recorded keys for that poll enter
    // the buffer; past the last poll of the recorded run the program ends
    // ("replay ended").
    void beforePoll(std::uint64_t n);

    // The player's recorded rest before the n-th poll in real seconds, 0 for
    // none; asked for each poll in order, before beforePoll(n).
    double restBefore(std::uint64_t n);

private:
    ReplayKeys keys_;
    ReplayRests rests_;
    std::optional<std::uint64_t> lastPoll_;
};

// The reason a program ends with when its replay has run out.
inline constexpr std::string_view ReplayEndedReason = "replay ended";

}  // namespace media
