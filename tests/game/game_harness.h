// Runs game code on the program thread under a small test backend: virtual
// time stands still, sound is played out at once when a wait needs it, keys
// come from a callback before each poll, and trace events are recorded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/platform.h"

namespace gametest {

// Keys for the arrows as pollKey gives them.
inline const std::string LeftArrow{'\0', 'K'};
inline const std::string RightArrow{'\0', 'M'};

struct TraceRecord {
    std::string type;
    std::map<std::string, int> fields;
};

class Harness final : public media::Platform {
public:
    Harness();
    ~Harness() override;

    // Called on the program thread before poll n; may push keys.
    std::function<void(std::uint64_t n)> onPoll;
    // Called on the program thread for every trace event, after recording it.
    std::function<void(const TraceRecord&)> onTrace;

    // Runs `body` on the program thread in graphics mode with a cleared game
    // state; returns how the program ended ("returned" when body returned).
    media::ProgramEnd run(std::function<void()> body);

    std::uint64_t polls() const { return polls_; }
    const std::vector<TraceRecord>& trace() const { return trace_; }
    std::vector<TraceRecord> events(std::string_view type) const;
    const std::optional<std::string>& fatalMessage() const { return fatal_; }

    void advanceTo(double) override {}
    void beforePoll(std::uint64_t n) override;
    double waitForSound(double now, const std::function<bool()>& done) override;
    void soundStarted(double) override {}
    void soundStopped() override {}
    void fatalShown(std::string_view message) override { fatal_ = std::string(message); }

private:
    std::uint64_t polls_ = 0;
    std::vector<TraceRecord> trace_;
    std::optional<std::string> fatal_;
};

// The pictures the tests play with. The real banks are art; these are plain
// shapes whose colours make the hit tests predictable.
enum class ShipArt {
    Solid,  // body in rows 18..39 and a nose in columns 17..22 above it, colour 7;
            // the beam columns 12 and 26 are clear above the body
    Faint,  // the same shape in colour 1: beams and bombs pass through it
    Ghost,  // all colour 0
};
enum class AlienArt {
    Solid,  // a 2-pixel black border around a block of colour 13
    Ghost,  // all colour 0
};

// Puts the test pictures into the frame store.
void loadTestFrames(ShipArt ship, AlienArt alien);

// A fresh working directory holding the bank files of the test pictures and a
// high-score file; the program's files are opened by plain name from there.
class TestFiles {
public:
    TestFiles(ShipArt ship, AlienArt alien, std::int16_t highScore = 0);
    ~TestFiles();
    TestFiles(const TestFiles&) = delete;
    TestFiles& operator=(const TestFiles&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    // The high score stored in the high-score file.
    std::int16_t storedHighScore() const;

private:
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

// Pushes a key into the keyboard buffer (fails the test when it is full).
void press(std::string_view key);

}  // namespace gametest
