// What a backend needs to show the screen: the pixels with their palette,
// or the 80x25 text screen, taken as one consistent snapshot.
#pragma once

#include <array>
#include <cstdint>

namespace media {

enum class DisplayMode : std::uint8_t { Text, Graphics };

struct Rgb6 {
    std::uint8_t red = 0, green = 0, blue = 0;  // 0..63 each
};

struct TextCell {
    std::uint8_t character = ' ';  // code page 437
    std::uint8_t colour = 7;       // foreground 0..15 on black; 16..31 the same, blinking
};

constexpr int TextColumns = 80;
constexpr int TextRows = 25;

struct DisplaySnapshot {
    DisplayMode mode = DisplayMode::Text;
    std::array<std::uint8_t, 320 * 200> pixels{};
    // For each pixel, the last non-zero colour written to it since the
    // previous snapshot (0: none). Lets the presenter keep drawings that were
    // drawn and erased between two presented frames visible for one frame.
    std::array<std::uint8_t, 320 * 200> flash{};
    std::array<Rgb6, 256> palette{};
    std::array<TextCell, TextColumns * TextRows> text{};
    std::uint64_t changes = 0;  // grows with every change to the display
};

// Copies the display and clears the flash record. Safe to call from any
// thread while the program thread draws.
void takeSnapshot(DisplaySnapshot& out);

// The number of changes so far; cheap, for "has anything changed" tests.
std::uint64_t displayChanges();

}  // namespace media
