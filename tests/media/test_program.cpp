/*
 * Runs test bodies as the program through media::runProgram, and reads the graphics Screen back
 * for checks. runProgram takes a plain function, so run keeps the body in a file-level
 * std::function that runBody calls, and clears it when the run ends. snapshot, litPixels and
 * gridRow each take a fresh DisplaySnapshot and scan its pixels in a row-major layout ScreenWidth
 * wide.
 */
#include "test_program.h"

#include <algorithm>

#include "media/media.h"
#include "media/text/glyphs.h"

namespace mediatest {

namespace {
// Set by run just before runProgram and cleared after it, so runBody always calls the body of the
// current run.
std::function<void()> programBody;
void runBody() { programBody(); }
}  // namespace

media::ProgramEnd run(const std::function<void()>& body, TestPlatform& platform) {
    programBody = body;
    // The body's fatal stops are reported in the returned ProgramEnd rather than ending the test
    // process; a body that finishes gives the reason "returned".
    media::ProgramEnd end = media::runProgram(platform, &runBody);
    programBody = nullptr;
    return end;
}

// Each call uses a new TestPlatform, so the polls and fatal messages it records are discarded with
// it.
media::ProgramEnd run(const std::function<void()>& body) {
    TestPlatform platform;
    return run(body, platform);
}

void freshGraphics() {
    media::setTextMode();
    media::setGraphicsMode();
}

std::unique_ptr<media::DisplaySnapshot> snapshot() {
    auto shot = std::make_unique<media::DisplaySnapshot>();
    media::takeSnapshot(*shot);
    return shot;
}

std::vector<Point> litPixels() {
    const auto shot = snapshot();
    std::vector<Point> lit;
    for (int y = 0; y < media::ScreenHeight; ++y) {
        for (int x = 0; x < media::ScreenWidth; ++x) {
            if (shot->pixels[static_cast<std::size_t>(y * media::ScreenWidth + x)] != 0) lit.emplace_back(x, y);
        }
    }
    return lit;
}

// Rebuilds each 8x8 cell of the row as eight bit rows, with the leftmost pixel in bit 7 and any
// non-zero colour counting as set, then looks for a glyph with exactly those bits.
std::string gridRow(int row) {
    const auto shot = snapshot();
    std::string text;
    for (int column = 1; column <= 40; ++column) {
        std::uint8_t cell[8] = {};
        for (int i = 0; i < 8; ++i) {
            for (int j = 0; j < 8; ++j) {
                const auto x = static_cast<std::size_t>(8 * (column - 1) + j);
                const auto y = static_cast<std::size_t>(8 * (row - 1) + i);
                if (shot->pixels[y * media::ScreenWidth + x] != 0) cell[i] |= static_cast<std::uint8_t>(0x80 >> j);
            }
        }
        // Printable characters first, so that a blank cell reads as ' '.
        char found = '?';
        // The search starts at code 32 and wraps to 0..31 last, so a blank cell matches the space
        // before code 0, whose glyph is also blank.
        for (int k = 0; k < 256; ++k) {
            const auto c = static_cast<std::uint8_t>((k + 32) % 256);
            if (std::equal(cell, cell + 8, media::glyph8x8(c))) {
                found = static_cast<char>(c);
                break;
            }
        }
        text += found;
    }
    return text;
}

}  // namespace mediatest
