/*
 * Runs a screen program in isolation and hands its results back to the test. The parent first
 * builds a temporary data folder holding synthetic graphics banks and an optional high-score file.
 * It then forks a child that changes into that folder, runs the program on the headless platform
 * while collecting sounds and trace lines, and writes the whole Outcome as raw bytes to
 * outcome.bin. The parent waits and reads that file back, along with any score file the program
 * saved, then deletes the folder. writeOutcome and readOutcome must keep the same field order, and
 * both run on the same machine and build.
 */
#include "tests/screens/scenario.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <type_traits>

#include "media/headless/headless.h"
#include "media/media.h"
#include "media/platform.h"
#include "media/time/clock.h"
#include "media/trace.h"

namespace screens_test {

namespace fs = std::filesystem;

namespace {

// ---- Data folder ------------------------------------------------------------

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian: 0x1234 is stored as 0x34 then 0x12.
void putWord(std::vector<std::uint8_t>& bytes, std::uint16_t w) {
    bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(w >> 8));
}

// Header of one marker byte, two zero words and the data length as a word, then the data; the
// length must fit in 16 bits.
std::vector<std::uint8_t> memoryImage(const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> file{0xFD};
    putWord(file, 0);
    putWord(file, 0);
    putWord(file, static_cast<std::uint16_t>(data.size()));
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// Frames first..first+count-1, 40x40, each filled with colour(k) inside a
// white border and with a black diagonal that shows which way up it is.
template <typename Colour>
std::vector<std::uint8_t> bank(int first, int count, Colour colour) {
    std::vector<std::uint8_t> data;
    // Each frame is 4 header bytes plus 1600 pixel bytes, so a 10-frame bank is 16040 bytes and
    // fits the 16-bit length.
    for (int k = first; k < first + count; ++k) {
        putWord(data, 320);
        putWord(data, 40);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                int c = colour(k);
                if (x == 0 || y == 0 || x == 39 || y == 39) c = 15;
                // The diagonal check comes after the border check, so the corners (0,0) and
                // (39,39) end up black rather than white.
                if (x == y) c = 0;
                data.push_back(static_cast<std::uint8_t>(c));
            }
        }
    }
    return memoryImage(data);
}

fs::path makeDataFolder(const DataFolder& want) {
    std::string pattern = (fs::temp_directory_path() / "screens-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string's own buffer, so pattern then holds the folder's
    // real name.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a data folder");
    const fs::path dir = pattern;
    if (want.shipBank) writeFile(dir / "ship.grh", bank(0, 10, GameFrameColour));
    if (want.alienBank) writeFile(dir / "alien.grh", bank(10, 9, GameFrameColour));
    if (want.expldBank) writeFile(dir / "expld.grh", bank(19, 8, GameFrameColour));
    if (want.orh1Bank) writeFile(dir / "orh1.grh", bank(10, 9, EndingFrameColour));
    if (want.orh0Bank) writeFile(dir / "orh0.grh", bank(19, 8, EndingFrameColour));
    // Truncates files that were written above, to test reading cut-short data.
    for (const auto& [name, size] : want.shortened) fs::resize_file(dir / name, size);
    if (want.storedHighScore) {
        std::vector<std::uint8_t> payload;
        putWord(payload, static_cast<std::uint16_t>(*want.storedHighScore));
        // The payload is the stored high score plus four zero words, 10 bytes, which becomes a
        // 17-byte file after the header.
        for (int i = 0; i < 4; ++i) putWord(payload, 0);
        writeFile(dir / "orscore.hi", memoryImage(payload));
    }
    return dir;
}

std::vector<std::uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file gives an empty vector, which is how runScenario reports that no score file
    // was saved.
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- Passing the outcome from the child to the parent ------------------------

class Writer {
public:
    explicit Writer(const fs::path& path) : out_(path, std::ios::binary | std::ios::trunc) {}
    // Copies the value's bytes as they sit in memory; the static_assert keeps types with pointers
    // or owned memory out.
    template <typename T>
    void pod(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        out_.write(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void text(const std::string& s) {
        // Strings go out as a size_t length followed by their bytes, because std::string is not
        // trivially copyable.
        pod(s.size());
        out_.write(s.data(), static_cast<std::streamsize>(s.size()));
    }
    template <typename T>
    void list(const std::vector<T>& items) {
        pod(items.size());
        for (const T& item : items) pod(item);
    }

private:
    std::ofstream out_;
};

class Reader {
public:
    explicit Reader(const fs::path& path) : in_(path, std::ios::binary) {
        if (!in_) throw std::runtime_error("the scenario's child left no outcome");
    }
    template <typename T>
    void pod(T& value) {
        in_.read(reinterpret_cast<char*>(&value), sizeof value);
        // A short read means the child stopped before finishing the file, so reading stops with an
        // error instead of using partial values.
        if (!in_) throw std::runtime_error("the scenario's outcome is cut short");
    }
    void text(std::string& s) {
        std::size_t n = 0;
        pod(n);
        s.resize(n);
        in_.read(s.data(), static_cast<std::streamsize>(n));
    }
    template <typename T>
    void list(std::vector<T>& items) {
        std::size_t n = 0;
        pod(n);
        items.resize(n);
        for (T& item : items) pod(item);
    }

private:
    std::ifstream in_;
};

void writeOutcome(const fs::path& path, const Outcome& o) {
    Writer w(path);
    w.pod(o.status);
    w.text(o.reason);
    w.pod(o.polls);
    // The optional message is written as a presence flag plus text, with an empty text when
    // absent, so the reader always finds both fields.
    w.pod(o.fatalMessage.has_value());
    w.text(o.fatalMessage.value_or(""));
    w.pod(o.state);
    w.text(o.skipKey);
    w.pod(*o.display);
    w.list(o.sounds);
    // Traces are written as a count and then one length-prefixed text each, because a vector of
    // strings cannot go through list.
    w.pod(o.traces.size());
    for (const std::string& t : o.traces) w.text(t);
    w.list(o.traceTimes);
    w.list(o.frameStore);
}

void readOutcome(const fs::path& path, Outcome& o) {
    Reader r(path);
    r.pod(o.status);
    r.text(o.reason);
    r.pod(o.polls);
    bool fatal = false;
    std::string message;
    r.pod(fatal);
    r.text(message);
    if (fatal) o.fatalMessage = message;
    r.pod(o.state);
    r.text(o.skipKey);
    // Reads into the display object that o already holds, so o.display must point at a valid
    // snapshot before the call.
    r.pod(*o.display);
    r.list(o.sounds);
    std::size_t traces = 0;
    r.pod(traces);
    o.traces.resize(traces);
    for (std::string& t : o.traces) r.text(t);
    r.list(o.traceTimes);
    r.list(o.frameStore);
}

// ---- The child ---------------------------------------------------------------

[[noreturn]] void runChild(const Scenario& scenario, const fs::path& dir) {
    // Relative file names in the program then resolve inside the data folder; a failed chdir exits
    // with 3, which the parent treats as a failed run.
    if (chdir(dir.c_str()) != 0) _exit(3);
    Outcome outcome;
    // Both callbacks capture outcome by reference and are cleared after the run, before outcome
    // goes out of scope.
    media::setSoundQueueObserver([&outcome](const media::SoundEntry& e) { outcome.sounds.push_back(e); });
    media::setTraceSink([&outcome](std::string_view type, std::initializer_list<media::TraceField> fields) {
        std::ostringstream line;
        line << type;
        // A trace of type "x" with field a = 1 becomes the line "x a=1"; traceTimes grows
        // alongside traces, one clock reading per line.
        for (const auto& [name, value] : fields) line << ' ' << name << '=' << value;
        outcome.traces.push_back(line.str());
        outcome.traceTimes.push_back(media::clock::now());
    });
    media::headless::HeadlessOptions options;
    options.keys = media::parseKeyScript(scenario.keyScript);
    options.untilPoll = scenario.untilPoll;
    options.untilTime = scenario.untilTime;
    media::headless::HeadlessPlatform platform(std::move(options));
    const media::ProgramEnd end = media::runProgram(platform, scenario.program);
    media::setSoundQueueObserver(nullptr);
    media::setTraceSink(nullptr);

    outcome.status = end.status;
    outcome.reason = end.reason;
    outcome.polls = platform.pollsMade();
    outcome.fatalMessage = platform.fatalMessage();
    outcome.state = game::state;
    outcome.skipKey = game::skipKey;
    media::takeSnapshot(*outcome.display);
    const auto store = media::frameStoreFrom(0);
    outcome.frameStore.assign(store.begin(), store.end());
    // The Writer is destroyed when writeOutcome returns, so the file is flushed and closed before
    // _exit.
    writeOutcome(dir / "outcome.bin", outcome);
    std::fflush(stdout);
    // _exit skips destructors and stdio flushing in the forked copy, hence the explicit flush of
    // stdout above.
    _exit(0);
}

}  // namespace

int Outcome::tones() const {
    int n = 0;
    for (const media::SoundEntry& e : sounds) n += e.kind == media::SoundEntry::Kind::Tone ? 1 : 0;
    return n;
}

// The child runs runChild and never returns from it, so only the parent reaches the code after the
// fork.
Outcome runScenario(const Scenario& scenario) {
    const fs::path dir = makeDataFolder(scenario.data);
    // Flushing before the fork keeps buffered output from being printed twice, once by each
    // process.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("cannot fork");
    if (child == 0) runChild(scenario, dir);
    int status = 0;
    waitpid(child, &status, 0);
    Outcome outcome;
    // A run counts only when the child exited normally with status 0; a signal or any other exit
    // code throws, but only after the folder is removed.
    const bool ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (ran) {
        readOutcome(dir / "outcome.bin", outcome);
        // Read before the folder is deleted, so tests can check what the program saved.
        outcome.scoreFile = readFile(dir / "orscore.hi");
    }
    fs::remove_all(dir);
    if (!ran) throw std::runtime_error("the scenario's child process failed");
    return outcome;
}

}  // namespace screens_test
