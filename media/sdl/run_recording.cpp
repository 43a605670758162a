#include "media/sdl/run_recording.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "media/input/input.h"

namespace media::sdl {

namespace {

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
    if (!options.recordPath.empty()) {
        recorder_ = startRecording(options.recordPath, ORANGER_VERSION);
        error_ = recorder_->error();
        return;
    }
    if (options.replayPath.empty()) return;

    const std::string& path = options.replayPath;
    errno = 0;
    const std::optional<std::string> text = readWholeFile(path);
    if (!text) {
        error_ = "cannot read " + path + ": " + std::strerror(errno);
        return;
    }
    Recording recording;
    try {
        recording = parseRecording(*text);
    } catch (const KeyScriptError& error) {
        error_ = path + ": " + error.what();
        return;
    }
    if (const auto mismatch = versionMismatch(recording, ORANGER_VERSION)) {
        error_ = path + ": " + *mismatch;
        return;
    }
    for (const KeyEvent& event : recording.events) {
        if (event.trigger != KeyEvent::Trigger::Poll) {
            error_ = path + ": line " + std::to_string(event.line) + ": a replay plays \"poll N KEY\" lines only";
            return;
        }
    }
    // The player's files stay as they are: the run starts from the
    // recording's high score and keeps its saves in memory.
    startFromRecordedFiles(recording, true);
    ignorePlayerKeys(true);
    replay_.emplace(recording.events);
    replayEnd_ = recording.endPolls;
}

void RunRecording::beforePoll(std::uint64_t n) {
    if (!replay_) return;
    if (replayEnd_ && n > *replayEnd_) endProgram(0, "replay ended");
    replay_->beforePoll(n);
}

void RunRecording::finish(const ProgramEnd& end) {
    if (recorder_ && !recorder_->finish(end.reason)) {
        std::fprintf(stderr, "oranger: %s\n", recorder_->error().c_str());
    }
}

}  // namespace media::sdl
