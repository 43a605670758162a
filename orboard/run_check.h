// A submitted run replayed by the game's own program on the headless
// backend, as the runner replays it: the games it played to their end, with
// the score, level and lives each had, and how long the run lasted. Runs in
// a process of its own (the program's state is one per process).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orboard {

// One game that ended at the game-over screen or at the ending.
struct GameResult {
    int score = 0;
    int level = 0;       // the level the game reached, 1 to 6
    int startLives = 0;  // 5, or 100 with the bonus
};

struct RunCheck {
    enum class Outcome { Checked, Refused, Failed };
    Outcome outcome = Outcome::Checked;
    // Refused: why the run cannot be ranked, in one sentence ("line 3:
    // ..."); Failed: what went wrong on the server's side.
    std::string error;
    std::vector<GameResult> games;
    std::uint64_t polls = 0;
    double seconds = 0;
};

// The longest run, in seconds of the game's own time, that is replayed.
inline constexpr double LongestRunSeconds = 2 * 60 * 60;

// Replays `recording` in the current folder, which holds the game's banks;
// nothing is written to the disk.
RunCheck checkRun(std::string_view recording);

// The check as one line of JSON, and back (for the process that replays).
std::string toJson(const RunCheck& check);
RunCheck runCheckFromJson(std::string_view json);

}  // namespace orboard
