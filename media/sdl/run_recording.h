// What --record FILE and --replay FILE ask of a run: the keys written into a
// recording as they enter the keyboard buffer, or a recording's keys fed to
// the buffer at their polls while the player's keys stay out of the game.
// Without either, the run is recorded among the last ones kept. With --live
// the recording's lines also go to the board as they are written.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "media/input/key_recording.h"
#include "media/input/replay.h"
#include "media/platform.h"
#include "media/sdl/command_line.h"
#include "media/sdl/live_run.h"

namespace media::sdl {

class RunRecording {
public:
    // Opens the recording or reads the replay before the run begins (and
    // before any window opens); error() says what is wrong with it.
    explicit RunRecording(const DesktopOptions& options);

    // One line without the program's name, or empty.
    const std::string& error() const { return error_; }
    bool replaying() const { return replay_.has_value(); }

    // Just before the n-th key poll, on the program thread: a replay's keys
    // for that poll enter the buffer, and past the poll where the recorded
    // run stopped the replay ends.
    void beforePoll(std::uint64_t n);
    // A replay's recorded rest before the n-th poll, in real seconds.
    double restBefore(std::uint64_t n);

    // The run has ended: a recording gets its end line and its name, and a
    // live run a moment (a bounded wait) for its last lines to go.
    void finish(const ProgramEnd& end);

    // The live run, or nullptr when the run does not go live.
    LiveRun* live() { return live_.get(); }

private:
    void keepRun();
    RecordingListener liveListener();

    std::string error_;
    std::unique_ptr<LiveRun> live_;
    std::unique_ptr<KeyRecorder> recorder_;
    std::optional<Replay> replay_;
};

}  // namespace media::sdl
