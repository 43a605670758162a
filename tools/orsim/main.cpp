// orsim: runs the game's program code on the headless backend (virtual time,
// scripted keys) and reports where the run stopped. See usageText().
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/state.h"
#include "media/files/utf8_path.h"
#include "media/headless/headless.h"
#include "media/input/key_recording.h"
#include "media/input/key_script.h"
#include "media/platform.h"
#include "media/screen/display.h"
#include "media/sound/sound_queue.h"
#include "media/time/clock.h"
#include "media/trace.h"
#include "media/files/atomic_file.h"
#include "media/input/input.h"
#include "tools/orsim/audio.h"
#include "tools/orsim/live_stream.h"
#include "tools/orsim/options.h"
#include "tools/orsim/outputs.h"
#include "tools/orsim/progress_bar.h"
#include "tools/orsim/video.h"

namespace {

// Status 2 marks a command line or setup that cannot be run, as the help text promises; faults
// found while writing use 1 instead.
constexpr int BadArguments = 2;

// Every argument, file and directory fault found before the run ends here: the message, a hint to
// --help, and an immediate exit with status 2.
[[noreturn]] void usageFailure(const std::string& message) {
    std::cerr << "orsim: " << message << "\nTry 'orsim --help'.\n";
    std::exit(BadArguments);
}

// Reads the key script as raw bytes. A file that cannot be opened becomes a usage failure carrying
// the system's reason from errno.
std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) usageFailure("cannot read key script \"" + path + "\": " + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Output paths are taken relative to where orsim was started, not to DIR.
void makeAbsolute(std::string& path) {
    // This must run before the chdir into --data below, or a relative path would resolve inside
    // DIR. An empty path means the output is not wanted, so it stays empty.
    if (!path.empty()) path = media::utf8String(std::filesystem::absolute(media::utf8Path(path)));
}

// Video faults exit with 1 and give no --help hint, since they come from writing the file rather
// than from the arguments.
[[noreturn]] void videoFailure(const std::string& message) {
    std::cerr << "orsim: " << message << '\n';
    std::exit(1);
}

// Opens a stream output up front so that a bad path fails before the run.
std::unique_ptr<std::ofstream> openOutput(const std::string& path) {
    // An empty path gives a null pointer, which callers test for "not wanted". Opening truncates,
    // so an existing file is emptied even if the run later fails.
    if (path.empty()) return nullptr;
    auto out = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc);
    if (!*out) usageFailure("cannot write \"" + path + "\": " + std::strerror(errno));
    return out;
}

// A file written only at the stop: check now that it can be created.
void checkWritable(const std::string& path) {
    // Append mode leaves an existing file's contents untouched by the probe. A file that did not
    // exist is left behind created and empty.
    if (path.empty()) return;
    std::ofstream probe(path, std::ios::binary | std::ios::app);
    if (!probe) usageFailure("cannot write \"" + path + "\": " + std::strerror(errno));
}

}  // namespace

int main(int argc, char** argv) {
    orsim::Options options;
    try {
        // The vector skips argv[0], so parseArguments sees only the arguments themselves.
        options = orsim::parseArguments(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const orsim::UsageError& error) {
        usageFailure(error.what());
    }
    if (options.help) {
        std::cout << orsim::usageText();
        if (const std::string_view why = orsim::videoUnavailable(); !why.empty()) std::cout << '\n' << why << '\n';
        return 0;
    }
    // A --video request without video support is refused here, before any output is opened, rather
    // than when the recorder is built.
    if (!options.video.empty() && !orsim::videoUnavailable().empty()) usageFailure(std::string(orsim::videoUnavailable()));

    media::headless::HeadlessOptions run;
    run.untilPoll = options.untilPoll;
    run.untilTime = options.untilTime;
    media::Recording recording;
    if (!options.keysFile.empty()) {
        try {
            recording = media::parseRecording(readWholeFile(options.keysFile));
        } catch (const media::KeyScriptError& error) {
            usageFailure(options.keysFile + ": " + error.what());
        }
        if (const auto mismatch = media::versionMismatch(recording, ORANGER_VERSION)) {
            usageFailure(options.keysFile + ": " + *mismatch);
        }
        run.keys = recording.events;
        // A recorded run that was cut off (its window closed) stops where it did.
        if (!run.untilPoll && recording.endPolls) run.untilPoll = *recording.endPolls + 1;
    }

    // All output paths are made absolute together, before the chdir, including those for --record
    // and --video that are written much later.
    for (std::string* path : {&options.dumpScreen, &options.dumpPng, &options.soundLog, &options.audio,
                              &options.trace, &options.record, &options.video}) {
        makeAbsolute(*path);
    }
    // These files are written only after the run, so probing them now turns a bad path into exit 2
    // before a possibly long run.
    checkWritable(options.dumpScreen);
    checkWritable(options.dumpPng);
    std::unique_ptr<std::ofstream> soundLog = openOutput(options.soundLog);
    std::unique_ptr<std::ofstream> trace = openOutput(options.trace);
    std::unique_ptr<orsim::AudioRecorder> audio;
    if (!options.audio.empty()) {
        try {
            audio = std::make_unique<orsim::AudioRecorder>(options.audio);
        } catch (const std::runtime_error& error) {
            usageFailure(std::string("--audio: ") + error.what());
        }
    }
    const media::Size videoSize = options.videoSize.value_or(orsim::DefaultVideoSize);
    if (!options.video.empty() && !orsim::videoSizeAllowed(videoSize)) {
        usageFailure("--video-size " + std::to_string(videoSize.width) + "x" + std::to_string(videoSize.height) +
                     " is neither 4:3 nor a whole multiple of 320x200 with even sides");
    }
    std::unique_ptr<orsim::VideoRecorder> video;
    if (!options.video.empty()) {
        try {
            // The result of videoFormatFor is dereferenced without a check because parseArguments
            // already refused any --video path whose ending has no format.
            video = std::make_unique<orsim::VideoRecorder>(options.video, *orsim::videoFormatFor(options.video),
                                                           videoSize);
        } catch (const orsim::VideoError& error) {
            videoFailure(error.what());
        }
    }
    if (audio || video) {
        // One speaker callback feeds both recorders. It captures the unique_ptrs by reference, so
        // it tests them at each call, and both outlive runProgram.
        run.speaker = [&audio, &video](double time, const media::SpeakerTick& tick) {
            if (audio) audio->speaker(time, tick);
            if (video) video->speaker(time, tick);
        };
    }
    // A failure to write the video ends the run; the failure is reported
    // after it.
    std::string videoError;
    std::optional<orsim::ProgressBar> progress;
    const media::headless::HeadlessPlatform* running = nullptr;
    if (video) {
        // The bar is drawn only when stderr is a terminal, and only with a video. Its end comes
        // from --until-time or the recording's end poll.
        if (isatty(STDERR_FILENO)) progress.emplace(stderr, orsim::RunEnd{run.untilTime, recording.endPolls});
        // `running` is still null here and is set just after the platform is built. This callback
        // therefore relies on frames arriving only during runProgram.
        run.frames = [&video, &videoError, &progress, &running](double time) {
            try {
                video->frame(time);
            } catch (const orsim::VideoError& error) {
                // The message is kept and the program is ended with status 1, tagged "video". The
                // error is printed only after runProgram returns, at the video's finish below.
                videoError = error.what();
                media::endProgram(1, "video");
            }
            if (progress) progress->update(time, running->pollsMade());
        };
        run.framePeriod = 1.0 / orsim::VideoFramesPerSecond;
    }
    // The recorded run's rests show in the video, each up to the limit, and
    // go into a live run's recording; the run itself never rests. A live run
    // keeps when each poll was reached, to be sent in the time of play.
    media::ReplayRests rests(recording.rests);
    const bool live = !options.live.empty();
    orsim::ComputedRun computed;
    // beforePoll is installed only when its work matters: a live run always needs the poll times,
    // but a video needs it only when the recording holds rests.
    if (live || (video && !recording.rests.empty())) {
        const double limit = options.videoRestLimit.value_or(orsim::DefaultVideoRestLimit);
        run.beforePoll = [&video, &rests, limit, live, &computed, &running](std::uint64_t n) {
            const double seconds = rests.before(n);
            if (live) {
                // One time is pushed per poll, taken just before that poll. ComputedRun's
                // pollTimes therefore line up with the polls, counted from the first.
                computed.pollTimes.push_back(running->time());
                if (seconds > 0) media::noteRest(seconds);
            }
            // Each rest is capped at the limit: with a limit of 3, a 10-second rest adds 3 seconds
            // of still picture. Rests of 0 add nothing.
            if (video && seconds > 0) video->rest(std::min(seconds, limit));
        };
    }

    // From here on, relative paths resolve inside DIR, which is why the outputs were made absolute
    // above.
    if (chdir(options.dataDir.c_str()) != 0) {
        usageFailure("cannot enter --data \"" + options.dataDir + "\": " + std::strerror(errno));
    }

    media::startFromRecordedFiles(recording, false);
    std::unique_ptr<media::KeyRecorder> recorder;
    std::unique_ptr<media::MemoryRecording> liveRecording;
    // A live run records into memory, and that text is later also what --record gets. So the file
    // recorder and the memory recording are never both made.
    if (live) {
        liveRecording = std::make_unique<media::MemoryRecording>(ORANGER_VERSION);
    } else if (!options.record.empty()) {
        recorder = media::startRecording(options.record, ORANGER_VERSION);
        if (!recorder->error().empty()) usageFailure(recorder->error());
    }

    // The callbacks captured main's locals, not `run` itself, so moving `run` into the platform
    // leaves them valid.
    media::headless::HeadlessPlatform platform(std::move(run));
    // From this point the frames and beforePoll callbacks can read the platform's time and poll
    // count.
    running = &platform;
    if (soundLog) {
        media::setSoundQueueObserver(
            [&soundLog](const media::SoundEntry& entry) { *soundLog << orsim::soundLogLine(entry) << '\n'; });
    }
    if (trace) {
        media::setTraceSink([&trace, &platform](std::string_view type,
                                                std::initializer_list<media::TraceField> fields) {
            *trace << orsim::traceLine(std::max(platform.time(), media::clock::now()), type, fields) << '\n';
        });
    }

    const media::ProgramEnd end = media::runProgram(platform, &game::startUp);
    // The observer and sink are cleared right after the run because they capture soundLog, trace
    // and platform, locals that end with main.
    media::setSoundQueueObserver(nullptr);
    media::setTraceSink(nullptr);
    if (progress) progress->finish();
    if (video) {
        if (videoError.empty()) {
            try {
                // finish is attempted only when no frame failed. A failure while finishing is kept
                // in videoError the same way.
                video->finish(platform.time());
            } catch (const orsim::VideoError& error) {
                videoError = error.what();
            }
        }
        video.reset();  // a video left unfinished takes its temporary file with it
        if (!videoError.empty()) videoFailure(videoError);
    }

    orsim::Summary summary;
    summary.polls = platform.pollsMade();
    // The backend's time: where a stop cut a delay short, the clock has
    // already been charged the whole delay.
    summary.seconds = platform.time();
    summary.state = game::state;
    summary.stop = end.reason;

    // `written` turns false at the first output that fails, yet every output is still attempted.
    // Any failure makes the exit status 1.
    bool written = true;
    auto report = [&written](bool ok, const std::string& path) {
        if (!ok) {
            std::cerr << "orsim: cannot write \"" << path << "\"\n";
            written = false;
        }
    };
    if (!options.dumpScreen.empty() || !options.dumpPng.empty()) {
        // One snapshot, taken after the run, serves both the raw dump and the PNG, so both show
        // the screen at the stop.
        auto snapshot = std::make_unique<media::DisplaySnapshot>();
        media::takeSnapshot(*snapshot);
        if (!options.dumpScreen.empty()) report(orsim::writeScreenDump(*snapshot, options.dumpScreen), options.dumpScreen);
        if (!options.dumpPng.empty()) report(orsim::writePng(orsim::renderSnapshot(*snapshot), options.dumpPng), options.dumpPng);
    }
    if (audio) report(audio->finish(summary.seconds), options.audio);
    if (recorder) report(recorder->finish(end.reason), options.record);
    if (liveRecording) {
        // finish closes the recording with the stop reason before its text is taken, so
        // computed.recording holds the end line that ComputedRun expects.
        liveRecording->finish(end.reason);
        computed.recording = liveRecording->text();
        computed.endTime = summary.seconds;
        if (!options.record.empty()) {
            report(!media::writeFileAtomically(options.record, computed.recording), options.record);
        }
    }
    // Flushing surfaces write errors that the line-by-line writes during the run would not report.
    if (soundLog) report(static_cast<bool>(soundLog->flush()), options.soundLog);
    if (trace) report(static_cast<bool>(trace->flush()), options.trace);

    int status = written ? 0 : 1;
    if (live) {
        const media::live::LiveTarget target{options.live, options.name, options.submit};
        // Streaming happens only after all files are written. std::max keeps an earlier write
        // failure's 1 even when the live run succeeds.
        status = std::max(status, orsim::streamLive(target, options.liveRealTime, computed));
    }
    // The summary comes last, after the live run's messages and anything the program printed.
    std::cout << orsim::summaryLine(summary) << std::endl;
    return status;
}
