// The desktop keeps a recording of each of its last runs in the player's
// data folder ($XDG_DATA_HOME/orbit-ranger/runs/), so that a good game can
// still be watched or sent to a board after it is over.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

namespace media::sdl {

inline constexpr std::size_t KeptRuns = 20;

// The folder the runs are kept in; empty when neither XDG_DATA_HOME nor HOME
// says where the player's data lives.
std::string keptRunsFolder();

// Makes room in `folder` for one more run: it is created when missing, and
// the oldest recordings go until `keep - 1` are left (their names, a date,
// sort them by age). Gives the new run's path, named after `started` in
// local time (YYYYMMDD-HHMMSS.keys), or empty when the folder cannot be made.
std::string nextKeptRun(const std::string& folder, std::time_t started, std::size_t keep = KeptRuns);

}  // namespace media::sdl
