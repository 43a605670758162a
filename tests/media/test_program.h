// Runs code under test as the program, on a platform without window, sound
// or clock, so that fatal stops end the run as they do in the game.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/platform.h"
#include "media/screen/display.h"

namespace mediatest {

class TestPlatform : public media::Platform {
public:
    void advanceTo(double) override {}
    void beforePoll(std::uint64_t n) override { polls.push_back(n); }
    double waitForSound(double now, const std::function<bool()>&) override { return now; }
    void soundStarted(double) override {}
    void soundStopped() override {}
    void fatalShown(std::string_view message) override { fatalMessages.emplace_back(message); }

    std::vector<std::uint64_t> polls;
    std::vector<std::string> fatalMessages;
};

// Runs `body` as the program on `platform`; returns how the run ended
// (reason "returned" when the body finished).
media::ProgramEnd run(const std::function<void()>& body, TestPlatform& platform);
media::ProgramEnd run(const std::function<void()>& body);

// Switches to a newly cleared graphics Screen with the default palette (a
// second setGraphicsMode alone keeps the picture).
void freshGraphics();

// The display as the presenter would see it.
std::unique_ptr<media::DisplaySnapshot> snapshot();

// Every pixel of the graphics Screen as (x, y) pairs whose colour is not 0.
using Point = std::pair<int, int>;
std::vector<Point> litPixels();

// The characters of text-grid row `row` (1..25) of the graphics Screen, read
// back from the glyphs in its cells ('?' for a cell that holds no glyph).
std::string gridRow(int row);

}  // namespace mediatest
