/*
 * Checks a recording's text for a replay and drives the replay. readReplay stops at the first
 * fault (a parse error, a version mismatch or a time-timed key) and returns its message instead of
 * a recording. Replay's constructor pins the recorded high-score file, with saves kept in memory,
 * and shuts out the player's keys, so it must be built before the run begins. beforePoll then
 * feeds each poll's keys and ends the program once the recorded polls run out.
 */
#include "media/input/replay.h"

#include "media/input/input.h"
#include "media/media.h"

namespace media {

ReplayReading readReplay(std::string_view text, std::string_view ours) {
    ReplayReading reading;
    Recording recording;
    try {
        recording = parseRecording(text);
    } catch (const KeyScriptError& error) {
        reading.error = error.what();
        return reading;
    }
    if (const auto mismatch = versionMismatch(recording, ours)) {
        reading.error = *mismatch;
        return reading;
    }
    // Keys at a virtual time belong to the runner's scripts: a played game
    // records polls only.
    for (const KeyEvent& event : recording.events) {
        if (event.trigger != KeyEvent::Trigger::Poll) {
            reading.error = "line " + std::to_string(event.line) + ": a replay plays \"poll N KEY\" lines only";
            return reading;
        }
    }
    reading.recording = std::move(recording);
    return reading;
}

std::optional<std::string> notARecording(std::string_view text) {
    // Only the text's start is compared, so any text that begins with the mark passes here.
    if (text.starts_with(RecordingMark)) return std::nullopt;
    return "line 1: it does not begin with \"" + std::string(RecordingMark) + "\", so it is no recording of this game";
}

Replay::Replay(const Recording& recording)
    : keys_(recording.events), rests_(recording.rests), lastPoll_(recording.endPolls) {
    startFromRecordedFiles(recording, true);
    ignorePlayerKeys(true);
}

void Replay::beforePoll(std::uint64_t n) {
    // Example: with an end line of 663 polls, asking for poll 664 ends the program. A recording
    // without an end line is never ended here.
    if (lastPoll_ && n > *lastPoll_) endProgram(0, std::string(ReplayEndedReason));
    keys_.beforePoll(n);
}

double Replay::restBefore(std::uint64_t n) { return rests_.before(n); }

}  // namespace media
