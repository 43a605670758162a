/*
 * Runs game code as the program for tests and supplies the test pictures. Harness is the
 * media::Platform handed to media::runProgram: run stores the body in a file-scope function and
 * installs a trace sink that records each event and passes it to onTrace. runBody then drains the
 * keyboard, clears the graphics screen and resets game::state before calling the body. beforePoll
 * counts polls and calls onPoll, skipping the drain's own polls, and waitForSound plays the sound
 * queue on virtual time. The pictures are either copied straight into the frame store or, through
 * TestFiles, written as bank files into a temporary directory made current.
 */
#include "game_harness.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <utility>

#include "game/state.h"
#include "media/input/input.h"
#include "media/media.h"
#include "media/sound/sound_queue.h"
#include "media/trace.h"

namespace gametest {

namespace {

// Held at file scope because runBody is passed as a plain function pointer; one run at a time.
std::function<void()> programBody;
// True only while runBody empties the keyboard, so those polls are neither counted nor shown to
// onPoll.
bool draining = false;

// Each run starts with an empty keyboard buffer, the graphics screen cleared
// and a fresh game state.
void runBody() {
    draining = true;
    while (!media::pollKey().empty()) {
    }
    draining = false;
    media::setGraphicsMode();
    media::clearScreen();
    game::state = {};
    programBody();
}

using Frame = std::array<std::uint8_t, media::FrameBytes>;

// Header of 320 as a little-endian word, then 40; pixels start at byte 4, one byte each, 40 to a
// row.
Frame blankFrame() {
    Frame frame{};
    frame[0] = 320 & 0xFF;
    frame[1] = 320 >> 8;
    frame[2] = 40;
    return frame;
}

void paint(Frame& frame, int x1, int y1, int x2, int y2, std::uint8_t colour) {
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) frame[4 + y * 40 + x] = colour;
}

// Ghost stays blank; Solid uses colour 7 and Faint colour 1, a narrow column in rows 0 to 17 over
// a full-width block in rows 18 to 39.
Frame shipFrame(ShipArt art) {
    Frame frame = blankFrame();
    if (art == ShipArt::Ghost) return frame;
    const std::uint8_t colour = art == ShipArt::Solid ? 7 : 1;
    paint(frame, 17, 0, 22, 17, colour);
    paint(frame, 0, 18, 39, 39, colour);
    return frame;
}

// A 36 by 36 block inside a two-pixel empty border.
Frame borderedBlock(std::uint8_t colour) {
    Frame frame = blankFrame();
    paint(frame, 2, 2, 37, 37, colour);
    return frame;
}

// Frames 0..26 of the test pictures.
std::vector<Frame> testFrames(ShipArt ship, AlienArt alien) {
    std::vector<Frame> frames;
    frames.push_back(shipFrame(ship));
    for (int k = 1; k <= 8; ++k) frames.push_back(borderedBlock(4));  // ship blast
    frames.push_back(borderedBlock(6));                               // ending object
    for (int k = 10; k <= 18; ++k)
        frames.push_back(alien == AlienArt::Solid ? borderedBlock(13) : blankFrame());
    for (int k = 19; k <= 26; ++k) frames.push_back(borderedBlock(14));  // alien blast
    return frames;
}

// A 7-byte header, 0xFD, four zeros and the data length as a little-endian word, followed by the
// data.
void writeMemoryImage(const std::filesystem::path& path, const std::vector<std::uint8_t>& data) {
    std::ofstream out(path, std::ios::binary);
    const auto length = static_cast<std::uint16_t>(data.size());
    const std::uint8_t header[7] = {0xFD, 0, 0, 0, 0, static_cast<std::uint8_t>(length & 0xFF),
                                    static_cast<std::uint8_t>(length >> 8)};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Concatenates frames first to last inclusive into one image.
void writeBank(const std::filesystem::path& path, const std::vector<Frame>& frames, int first, int last) {
    std::vector<std::uint8_t> data;
    for (int k = first; k <= last; ++k) data.insert(data.end(), frames[k].begin(), frames[k].end());
    writeMemoryImage(path, data);
}

}  // namespace

Harness::Harness() = default;

// Clears the sink so no trace call reaches a destroyed harness.
Harness::~Harness() { media::setTraceSink(nullptr); }

media::ProgramEnd Harness::run(std::function<void()> body) {
    media::setTraceSink([this](std::string_view type, std::initializer_list<media::TraceField> fields) {
        TraceRecord record{std::string(type), {}};
        for (const auto& [name, value] : fields) record.fields[std::string(name)] = value;
        trace_.push_back(record);
        if (onTrace) onTrace(trace_.back());
    });
    programBody = std::move(body);
    // The harness itself is the platform, so polls and sound waits come back to beforePoll and
    // waitForSound.
    media::ProgramEnd end = media::runProgram(*this, &runBody);
    media::setTraceSink(nullptr);
    return end;
}

std::vector<TraceRecord> Harness::events(std::string_view type) const {
    std::vector<TraceRecord> found;
    for (const TraceRecord& record : trace_)
        if (record.type == type) found.push_back(record);
    return found;
}

void Harness::beforePoll(std::uint64_t n) {
    if (draining) return;
    ++polls_;
    if (onPoll) onPoll(n);
}

// Ticks the sound player until done holds, adding SoundTickSeconds per tick; no real time passes.
double Harness::waitForSound(double now, const std::function<bool()>& done) {
    double time = now;
    while (!done()) {
        media::soundPlayerTick();
        time += media::SoundTickSeconds;
    }
    return time;
}

// Frame k goes to offset k * FrameBytes, matching its number.
void loadTestFrames(ShipArt ship, AlienArt alien) {
    const std::vector<Frame> frames = testFrames(ship, alien);
    auto store = media::frameStoreFrom(0);
    for (std::size_t k = 0; k < frames.size(); ++k)
        std::copy(frames[k].begin(), frames[k].end(), store.begin() + k * media::FrameBytes);
}

// Changes the process's current directory to a new temporary one, so the relative bank and score
// names land there; the destructor restores it. The frames are also copied straight into the frame
// store.
TestFiles::TestFiles(ShipArt ship, AlienArt alien, std::int16_t highScore) {
    std::string pattern = (std::filesystem::temp_directory_path() / "orbit-ranger-game-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary directory");
    dir_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);

    const std::vector<Frame> frames = testFrames(ship, alien);
    writeBank("ship.grh", frames, 0, 9);
    writeBank("alien.grh", frames, 10, 18);
    writeBank("expld.grh", frames, 19, 26);
    writeBank("orh1.grh", frames, 10, 18);
    writeBank("orh0.grh", frames, 19, 26);
    const auto word = static_cast<std::uint16_t>(highScore);
    writeMemoryImage("orscore.hi", {static_cast<std::uint8_t>(word & 0xFF),
                                    static_cast<std::uint8_t>(word >> 8), 0, 0, 0, 0, 0, 0, 0, 0});
    loadTestFrames(ship, alien);
}

TestFiles::~TestFiles() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

// Reads the first two data bytes after the 7-byte header, low byte first.
std::int16_t TestFiles::storedHighScore() const {
    std::ifstream in(dir_ / "orscore.hi", std::ios::binary);
    std::array<unsigned char, 9> bytes{};
    in.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    return static_cast<std::int16_t>(bytes[7] | (bytes[8] << 8));
}

// A full keyboard buffer records a nonfatal test failure and drops the key.
void press(std::string_view key) {
    if (!media::pushKey(key)) ADD_FAILURE() << "keyboard buffer full";
}

}  // namespace gametest
