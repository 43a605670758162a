#include "media/sdl/run_recording.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "media/sdl/kept_runs.h"


namespace media::sdl {

namespace {

// Binary mode passes line ends through untouched; nullopt when the file cannot be opened or
// reading it fails.
std::optional<std::string> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

}  // namespace

RunRecording::RunRecording(const DesktopOptions& options) {
    // A live board gives a LiveRun; liveListener then hands it every recorded line.
    if (!options.liveBoard.empty()) live_ = std::make_unique<LiveRun>(options);
    if (!options.recordPath.empty()) {
        recorder_ = startRecording(options.recordPath, ORANGER_VERSION, liveListener());
        error_ = recorder_->error();
        return;
    }
    // --record wins over --replay: with a record path the replay path is never read, and without
    // either the run is kept.
    if (options.replayPath.empty()) {
        keepRun();
        return;
    }

    const std::string& path = options.replayPath;
    // Cleared so the message after a failed read tells of this attempt, not of some earlier call.
    errno = 0;
    const std::optional<std::string> text = readWholeFile(path);
    if (!text) {
        error_ = "cannot read " + path + ": " + std::strerror(errno);
        return;
    }
    ReplayReading reading = readReplay(*text, ORANGER_VERSION);
    if (!reading.recording) {
        error_ = path + ": " + reading.error;
        return;
    }
    // A file that cannot be read or parsed returns above, leaving replay_ empty and error_ set.
    replay_.emplace(*reading.recording);
}

// Every played run is kept among the last ones; the game goes on without
// when that cannot be done.
void RunRecording::keepRun() {
    const std::string path = nextKeptRun(keptRunsFolder(), std::time(nullptr));
    // An empty path means no kept-run name could be had, and the run goes unrecorded.
    if (path.empty()) return;
    recorder_ = startRecording(path, ORANGER_VERSION, liveListener());
    if (!recorder_->error().empty()) {
        std::fprintf(stderr, "oranger: this run is not kept: %s\n", recorder_->error().c_str());
        recorder_.reset();
    }
}

RecordingListener RunRecording::liveListener() {
    if (!live_) return {};
    // The lambda holds a raw pointer; recorder_ is declared after live_, so it is destroyed before
    // the LiveRun it points to.
    return [live = live_.get()](std::string_view text) { live->add(text); };
}

void RunRecording::beforePoll(std::uint64_t n) {
    if (replay_) replay_->beforePoll(n);
}

double RunRecording::restBefore(std::uint64_t n) { return replay_ ? replay_->restBefore(n) : 0.0; }

void RunRecording::finish(const ProgramEnd& end) {
    // A failed finish is only reported on standard error; the live run still gets its wait.
    if (recorder_ && !recorder_->finish(end.reason)) {
        std::fprintf(stderr, "oranger: %s\n", recorder_->error().c_str());
    }
    if (live_) live_->finish();
}

}  // namespace media::sdl
