// Recordings of played games: the keys that entered the keyboard buffer,
// each at the poll before which it arrived, as a key script that the runner
// plays as it is, with a header of comment lines that a replay reads:
//
//   # Orbit Ranger recording
//   # version 1.0.0
//   # date 2026-12-12T21:58:03Z
//   # orscore.hi fd0000...      (the file's bytes in hex, or "missing")
//   poll 3 space
//   # rest 41 2.350             (before poll 41 the player took 2.35 s)
//   poll 41 right
//   # end 663 farewell          (the polls made, and how the run ended)
//
// A rest line tells how long, in real seconds, the program waited for a key
// without polling (a rest of a key wait) before that poll. The game's state
// does not depend on it: the runner and older readers skip it as a comment;
// a replay in a window or on the page waits as long, divided by its speed.
//
// Given the same keys at the same polls and the same high-score file, the
// program does exactly the same: every picture, tone and saved file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/input/key_script.h"

namespace media {

// The first line of every recording.
inline constexpr std::string_view RecordingMark = "# Orbit Ranger recording";
// The high-score file whose starting bytes a recording holds.
inline constexpr std::string_view RecordedFileName = "orscore.hi";

// A rest of the recorded run: before poll `poll`, `seconds` of real time.
struct RecordedRest {
    std::uint64_t poll = 0;
    double seconds = 0;
    bool operator==(const RecordedRest&) const = default;
};

struct Recording {
    bool marked = false;             // starts with RecordingMark; else a plain key script
    std::string version;             // the recording program's version
    int versionLine = 0;             // where it stands, for messages
    std::string date;
    // The starting high-score file: unset when the header does not tell,
    // set to nothing when the file was missing.
    std::optional<std::optional<std::string>> highScoreFile;
    std::optional<std::uint64_t> endPolls;  // polls made when the run ended
    std::string endReason;
    std::vector<KeyEvent> events;
    std::vector<RecordedRest> rests;
};

// One line of a recording read alone (for lines that come one by one, as a
// live run's do): a rest line ("# rest 41 2.350") and the end line ("# end
// 663 farewell"); nothing for another line or a malformed one.
struct RecordedEnd {
    std::uint64_t polls = 0;
    std::string reason;
};
std::optional<RecordedRest> readRestLine(std::string_view line);
std::optional<RecordedEnd> readEndLine(std::string_view line);

// Reads a recording or a plain key script; throws KeyScriptError naming the
// line of a malformed event or header field.
Recording parseRecording(std::string_view text);

// Why `recording` cannot be replayed by version `ours` ("line 2: recorded by
// version 0.9, this is 1.0.0"), or nothing when it can. A plain key script
// has no version and is accepted.
std::optional<std::string> versionMismatch(const Recording& recording, std::string_view ours);

// The header of a new recording. `date` is an ISO 8601 UTC time.
std::string recordingHeader(std::string_view version, std::string_view date,
                            const std::optional<std::string>& highScoreFile);
std::string recordingLine(std::uint64_t poll, std::string_view key);
// A rest's line: its seconds to the millisecond.
std::string recordingRest(std::uint64_t poll, double seconds);
std::string recordingEnd(std::uint64_t polls, std::string_view reason);

// The present UTC time as recordingHeader wants it.
std::string recordingDate();

// Writes the keys that enter the keyboard buffer into a recording as they
// come, from its construction to finish(). Lines reach the system within a
// second in the file's temporary (its name with ".new"), which a crash
// leaves behind; the file takes its name, replacing any file there, at
// finish().
//
// A listener is told of the recording's text as it is written (the header,
// each line, the end line), on the thread that wrote it: a live run sends
// the same lines.
using RecordingListener = std::function<void(std::string_view text)>;

class KeyRecorder {
public:
    // Opens the recording and writes its header; error() tells whether it
    // could be created.
    KeyRecorder(std::string path, std::string_view version, const std::optional<std::string>& highScoreFile,
                RecordingListener listener = {});
    // Without finish() the recording is dropped and a file of that name is
    // left as it was.
    ~KeyRecorder();
    KeyRecorder(const KeyRecorder&) = delete;
    KeyRecorder& operator=(const KeyRecorder&) = delete;

    // The first failure to write, as a message; empty while all is well.
    std::string error() const;

    // Writes the end line and everything pending, and puts the file in
    // place for good. Later keys are not recorded. False when it failed.
    bool finish(std::string_view reason);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Starts recording into `path` the run about to begin in the current
// folder: its high-score file is read now, written into the header, and
// pinned so that the run loads exactly those bytes (its saves still go to
// the disk).
std::unique_ptr<KeyRecorder> startRecording(std::string path, std::string_view version,
                                            RecordingListener listener = {});

// The same recording kept in memory, for a backend that hands it out whole
// when asked (the page's Save recording button) rather than writing a file.
// Keys are recorded from its construction to finish().
class MemoryRecording {
public:
    // Starts recording the run about to begin in the current folder, its
    // high-score file read and pinned as startRecording does.
    explicit MemoryRecording(std::string_view version);
    ~MemoryRecording();
    MemoryRecording(const MemoryRecording&) = delete;
    MemoryRecording& operator=(const MemoryRecording&) = delete;

    // The recording so far; with its end line once finished.
    const std::string& text() const { return text_; }

    // Adds the end line; later keys are not recorded. Once only.
    void finish(std::string_view reason);

private:
    std::string text_;
    std::uint64_t firstPoll_;
    bool finished_ = false;
};

// Makes the run about to begin load the high-score file the recording
// starts from, when its header holds one. With `savesStayInMemory` the
// run's saves change no file on the disk.
void startFromRecordedFiles(const Recording& recording, bool savesStayInMemory);

// Feeds the poll-timed keys of a recording into the keyboard buffer, each
// just before its poll; time-timed keys are left out.
class ReplayKeys {
public:
    explicit ReplayKeys(const std::vector<KeyEvent>& events);
    // Call just before the n-th poll (n counting from 1).
    void beforePoll(std::uint64_t n);

private:
    std::vector<KeyEvent> events_;  // by poll, file order kept
    std::size_t next_ = 0;
};

// The rests of a recording by poll, for a replay that shows them.
class ReplayRests {
public:
    explicit ReplayRests(std::vector<RecordedRest> rests);
    // The recorded seconds of rest before the n-th poll, 0 for none; polls
    // are asked in order.
    double before(std::uint64_t n);

private:
    std::vector<RecordedRest> rests_;  // by poll
    std::size_t next_ = 0;
};

}  // namespace media
