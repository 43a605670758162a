/*
 * Writes and reads key recordings: key scripts whose first line is RecordingMark, followed by
 * comment header fields for version, date, the high-score file's bytes in hex, rests and the run's
 * end. KeyRecorder and MemoryRecording install the key and rest observers of media/input, turning
 * each key and rest into a line whose poll is counted from the recorder's start. KeyRecorder hands
 * its lines to an AtomicFile from a flusher thread about once a second and commits on finish.
 * parseRecording reads such text back, and ReplayKeys and ReplayRests feed keys and rest lengths
 * to a replay poll by poll.
 */
#include "media/input/key_recording.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

#include "media/files/atomic_file.h"
#include "media/files/file_overlay.h"
#include "media/input/input.h"

namespace media {

namespace {

// Header field prefixes, each ending in the space that separates it from its value; MissingFile is
// the value written when there was no high-score file.
constexpr std::string_view VersionField = "# version ";
constexpr std::string_view DateField = "# date ";
constexpr std::string_view HighScoreField = "# orscore.hi ";
constexpr std::string_view EndField = "# end ";
constexpr std::string_view RestField = "# rest ";
constexpr std::string_view MissingFile = "missing";
// How long a recorded key may wait before it is handed to the system.
constexpr auto FlushInterval = std::chrono::seconds(1);

// Two lower-case digits per byte, high nibble first, so byte 0x3A becomes "3a"; unhex reverses it.
std::string hex(std::string_view bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += Digits[byte >> 4];
        text += Digits[byte & 0xF];
    }
    return text;
}

std::optional<std::string> unhex(std::string_view text) {
    // Odd length cannot be whole byte pairs, so it is rejected.
    if (text.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        // Both characters of the pair must be consumed, so "3g" fails even though "3" parses.
        if (error != std::errc{} || end != text.data() + i + 2) return std::nullopt;
        bytes += static_cast<char>(value);
    }
    return bytes;
}

// Only the end is trimmed, so a line written with CR LF still matches the mark and fields exactly.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

KeyScriptError lineError(int line, const std::string& message) {
    return KeyScriptError("line " + std::to_string(line) + ": " + message);
}

// A whole unsigned number, all of `text`.
std::optional<std::uint64_t> wholeNumber(std::string_view text) {
    std::uint64_t value = 0;
    // Overflow, a sign or any trailing character gives nullopt.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "POLL SECONDS", the seconds with up to three decimals.
std::optional<RecordedRest> readRest(std::string_view value) {
    const std::size_t space = value.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::optional<std::uint64_t> poll = wholeNumber(value.substr(0, space));
    std::string_view seconds = value.substr(space + 1);
    const std::size_t point = seconds.find('.');
    // With no point, substr(0, npos) takes all of the seconds text.
    const std::optional<std::uint64_t> whole = wholeNumber(seconds.substr(0, point));
    std::uint64_t thousandths = 0;
    if (point != std::string_view::npos) {
        std::string fraction(seconds.substr(point + 1));
        if (fraction.empty() || fraction.size() > 3) return std::nullopt;
        // Pads to thousandths: "41 2.5" gives fraction "500" and 2.5 seconds, while "41 2.350"
        // gives 2.35.
        fraction.resize(3, '0');
        const std::optional<std::uint64_t> digits = wholeNumber(fraction);
        if (!digits) return std::nullopt;
        thousandths = *digits;
    }
    // Poll 0 is refused because polls count from 1.
    if (!poll || *poll == 0 || !whole) return std::nullopt;
    return RecordedRest{*poll, static_cast<double>(*whole) + static_cast<double>(thousandths) / 1000.0};
}

// Reads one header field of a recording into `recording`.
void readHeaderField(std::string_view line, int number, Recording& recording) {
    // Lines matching no field, key lines included, are left to parseKeyScript; a repeated version
    // or high-score field overwrites, while rests accumulate.
    if (line.starts_with(VersionField)) {
        recording.version = line.substr(VersionField.size());
        recording.versionLine = number;
    } else if (line.starts_with(DateField)) {
        recording.date = line.substr(DateField.size());
    } else if (line.starts_with(HighScoreField)) {
        const std::string_view value = line.substr(HighScoreField.size());
        if (value == MissingFile) {
            recording.highScoreFile = std::optional<std::string>{};
        } else if (const auto bytes = unhex(value)) {
            recording.highScoreFile = *bytes;
        } else {
            throw lineError(number, "orscore.hi needs the file's bytes as pairs of hex digits, or \"missing\"");
        }
    } else if (line.starts_with(EndField)) {
        // The end field's value is split at its first space; everything after it is the reason.
        const std::optional<RecordedEnd> end = readEndLine(line);
        if (!end) throw lineError(number, "end needs the number of polls made and how the run ended");
        recording.endPolls = end->polls;
        recording.endReason = end->reason;
    } else if (line.starts_with(RestField)) {
        const std::optional<RecordedRest> rest = readRestLine(line);
        if (!rest) throw lineError(number, "rest needs the poll it came before and its seconds, such as 41 2.350");
        recording.rests.push_back(*rest);
    }
}

}  // namespace

std::optional<RecordedRest> readRestLine(std::string_view line) {
    if (!line.starts_with(RestField)) return std::nullopt;
    return readRest(line.substr(RestField.size()));
}

std::optional<RecordedEnd> readEndLine(std::string_view line) {
    if (!line.starts_with(EndField)) return std::nullopt;
    const std::string_view value = line.substr(EndField.size());
    const std::size_t space = value.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::optional<std::uint64_t> polls = wholeNumber(value.substr(0, space));
    if (!polls) return std::nullopt;
    return RecordedEnd{*polls, std::string(value.substr(space + 1))};
}

Recording parseRecording(std::string_view text) {
    Recording recording;
    // Key events come from the whole text first, so a script error is thrown before any header is
    // read.
    recording.events = parseKeyScript(text);
    int number = 0;
    for (std::string_view rest = text; !rest.empty();) {
        const std::size_t newline = rest.find('\n');
        const std::string_view line = trimmed(rest.substr(0, newline));
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        ++number;
        // The first line decides: without the exact mark the text is a plain key script and no
        // header fields are looked for.
        if (number == 1) {
            recording.marked = line == RecordingMark;
            if (!recording.marked) break;
            continue;
        }
        // Every later line is checked, so an end field at the bottom of the file is found too.
        readHeaderField(line, number, recording);
    }
    if (recording.marked && recording.version.empty()) {
        throw lineError(1, "a recording without its \"# version\" line");
    }
    return recording;
}

std::optional<std::string> versionMismatch(const Recording& recording, std::string_view ours) {
    // An unmarked script has no version to compare, so it never mismatches.
    if (!recording.marked || recording.version == ours) return std::nullopt;
    return "line " + std::to_string(recording.versionLine) + ": recorded by version " + recording.version +
           ", this is " + std::string(ours);
}

// Four lines, mark, version, date and high score, the same fields readHeaderField reads back.
std::string recordingHeader(std::string_view version, std::string_view date,
                            const std::optional<std::string>& highScoreFile) {
    std::string header(RecordingMark);
    header += "\n" + std::string(VersionField) + std::string(version) + "\n";
    header += std::string(DateField) + std::string(date) + "\n";
    header += std::string(HighScoreField) + (highScoreFile ? hex(*highScoreFile) : std::string(MissingFile)) + "\n";
    return header;
}

std::string recordingLine(std::uint64_t poll, std::string_view key) {
    return "poll " + std::to_string(poll) + " " + keyName(key) + "\n";
}

std::string recordingRest(std::uint64_t poll, double seconds) {
    // Rounded to whole thousandths and clamped at zero: 2.3499 becomes 2350, written as "2.350";
    // 0.05 gives fraction "50", padded to "050".
    const auto thousandths = static_cast<std::uint64_t>(std::llround(std::max(seconds, 0.0) * 1000));
    std::string fraction = std::to_string(thousandths % 1000);
    fraction.insert(0, 3 - fraction.size(), '0');
    return std::string(RestField) + std::to_string(poll) + " " + std::to_string(thousandths / 1000) + "." + fraction +
           "\n";
}

std::string recordingEnd(std::uint64_t polls, std::string_view reason) {
    return std::string(EndField) + std::to_string(polls) + " " + std::string(reason) + "\n";
}

std::string recordingDate() {
    // UTC in ISO 8601 form with a trailing Z; gmtime_r is the POSIX thread-safe variant.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

struct KeyRecorder::Impl {
    Impl(std::string path, RecordingListener listener)
        : file(std::move(path)), firstPoll(keyPollsMade()), listener(std::move(listener)) {}

    AtomicFile file;
    // Polls are counted from the recorder's start, as a replay counts them.
    const std::uint64_t firstPoll;
    const RecordingListener listener;
    std::mutex mutex;
    std::condition_variable wake;
    std::string pending;
    bool finished = false;
    std::thread flusher;

    void keyEntered(std::uint64_t poll, std::string_view key) { add(recordingLine(poll - firstPoll, key)); }

    void restNoted(std::uint64_t poll, double seconds) { add(recordingRest(poll - firstPoll, seconds)); }

    // Called from the observers on the pushing thread; lines after stop are dropped, and the
    // listener runs under the lock, so it sees lines in order.
    void add(const std::string& line) {
        std::lock_guard lock(mutex);
        if (finished) return;
        pending += line;
        if (listener) listener(line);
    }

    // Hands the pending lines to the system, outside the lock so that keys
    // never wait for the disk.
    void writePending() {
        std::string lines;
        {
            std::lock_guard lock(mutex);
            // Swapping leaves pending empty, so each line is written once.
            lines.swap(pending);
        }
        if (!lines.empty()) file.write(lines);
    }

    // Takes no more keys, adds `lastLine` and ends the flusher; false when
    // that was done before.
    bool stop(std::string_view lastLine) {
        {
            std::lock_guard lock(mutex);
            // Makes a second stop, from finish and then the destructor, do nothing.
            if (finished) return false;
            finished = true;
            pending += lastLine;
            if (listener && !lastLine.empty()) listener(lastLine);
        }
        // The observers are removed only after finished is set; a call still arriving in between
        // is dropped by add.
        setKeyObserver(nullptr);
        setRestObserver(nullptr);
        wake.notify_all();
        // Joined before returning, so Impl, which the observers and thread point at, outlives
        // them.
        flusher.join();
        return true;
    }

    void flushEverySecond() {
        std::unique_lock lock(mutex);
        // Each wake, timed out or notified, writes what is pending with the lock released; after
        // stop sets finished, the wake from notify_all makes one last write before the loop ends.
        while (!finished) {
            wake.wait_for(lock, FlushInterval);
            lock.unlock();
            writePending();
            lock.lock();
        }
    }
};

KeyRecorder::KeyRecorder(std::string path, std::string_view version, const std::optional<std::string>& highScoreFile,
                         RecordingListener listener)
    : impl_(std::make_unique<Impl>(std::move(path), std::move(listener))) {
    // The header is written before the observers are installed, so it is always the first text of
    // the file.
    const std::string header = recordingHeader(version, recordingDate(), highScoreFile);
    impl_->file.write(header);
    if (impl_->listener) impl_->listener(header);
    setKeyObserver([impl = impl_.get()](std::uint64_t poll, std::string_view key) { impl->keyEntered(poll, key); });
    setRestObserver([impl = impl_.get()](std::uint64_t poll, double seconds) { impl->restNoted(poll, seconds); });
    // Started last; keys arriving before then simply wait in pending.
    impl_->flusher = std::thread([impl = impl_.get()] { impl->flushEverySecond(); });
}

// Ends without an end line and without commit.
KeyRecorder::~KeyRecorder() { impl_->stop({}); }

std::string KeyRecorder::error() const {
    const std::error_code error = impl_->file.error();
    if (!error) return {};
    return "cannot write " + impl_->file.path() + ": " + error.message();
}

bool KeyRecorder::finish(std::string_view reason) {
    // When stop already ran, only reports whether the file saw no error.
    if (!impl_->stop(recordingEnd(keyPollsMade() - impl_->firstPoll, reason))) return !impl_->file.error();
    // Writes anything the flusher's last pass left, such as the end line, before committing.
    impl_->writePending();
    return impl_->file.commit();
}

namespace {

// Reads the high-score file the run about to begin will load, and pins those
// bytes so that it loads exactly what the recording's header holds.
std::optional<std::string> pinRecordedHighScore() {
    // The bytes read here both go into the header and are overlaid, so the run cannot load
    // anything else.
    std::optional<std::string> highScoreFile = contentsForLoad(RecordedFileName);
    overlayFile(std::string(RecordedFileName), highScoreFile, false);
    return highScoreFile;
}

}  // namespace

std::unique_ptr<KeyRecorder> startRecording(std::string path, std::string_view version, RecordingListener listener) {
    return std::make_unique<KeyRecorder>(std::move(path), version, pinRecordedHighScore(), std::move(listener));
}

MemoryRecording::MemoryRecording(std::string_view version) : firstPoll_(keyPollsMade()) {
    text_ = recordingHeader(version, recordingDate(), pinRecordedHighScore());
    // Appends directly; the observers run while the key buffer is locked.
    setKeyObserver([this](std::uint64_t poll, std::string_view key) { text_ += recordingLine(poll - firstPoll_, key); });
    setRestObserver([this](std::uint64_t poll, double seconds) { text_ += recordingRest(poll - firstPoll_, seconds); });
}

MemoryRecording::~MemoryRecording() {
    // After finish the observers are already removed.
    if (!finished_) {
        setKeyObserver(nullptr);
        setRestObserver(nullptr);
    }
}

void MemoryRecording::finish(std::string_view reason) {
    if (finished_) return;
    finished_ = true;
    setKeyObserver(nullptr);
    setRestObserver(nullptr);
    text_ += recordingEnd(keyPollsMade() - firstPoll_, reason);
}

void startFromRecordedFiles(const Recording& recording, bool savesStayInMemory) {
    // A recorded file is overlaid as the run's high-score file; without one, and only when saves
    // stay in memory, the current contents are overlaid in memory.
    if (recording.highScoreFile) {
        overlayFile(std::string(RecordedFileName), *recording.highScoreFile, savesStayInMemory);
    } else if (savesStayInMemory) {
        overlayFile(std::string(RecordedFileName), contentsForLoad(RecordedFileName), true);
    }
}

ReplayKeys::ReplayKeys(const std::vector<KeyEvent>& events) {
    for (const KeyEvent& event : events) {
        // Only poll-triggered events are kept; timed keys are handled elsewhere.
        if (event.trigger == KeyEvent::Trigger::Poll) events_.push_back(event);
    }
    // A stable sort keeps script order among keys of the same poll.
    std::stable_sort(events_.begin(), events_.end(), [](const KeyEvent& a, const KeyEvent& b) { return a.poll < b.poll; });
}

void ReplayKeys::beforePoll(std::uint64_t n) {
    // Events for polls already passed are skipped, not pushed: with keys at polls 3, 3 and 5,
    // beforePoll(3) pushes both keys, and a following beforePoll(6) skips the key at 5.
    while (next_ < events_.size() && events_[next_].poll <= n) {
        if (events_[next_].poll == n) pushScriptedKey(events_[next_].key);
        ++next_;
    }
}

ReplayRests::ReplayRests(std::vector<RecordedRest> rests) : rests_(std::move(rests)) {
    std::stable_sort(rests_.begin(), rests_.end(), [](const RecordedRest& a, const RecordedRest& b) { return a.poll < b.poll; });
}

double ReplayRests::before(std::uint64_t n) {
    double seconds = 0;
    while (next_ < rests_.size() && rests_[next_].poll <= n) {
        // Rests recorded for the same poll add up: (41, 1.0) and (41, 0.5) make before(41) return
        // 1.5.
        if (rests_[next_].poll == n) seconds += rests_[next_].seconds;
        ++next_;
    }
    return seconds;
}

}  // namespace media
