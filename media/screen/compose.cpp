#include "media/screen/compose.h"

#include <array>

#include "media/text/glyphs.h"

namespace media {

namespace {

// The text screen's sixteen colours, in 6-bit components.
constexpr std::array<Rgb6, 16> TextColours = {{
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};

// A pixel that is black now but was drawn in another colour since the last
// frame shows that colour once, so that drawings erased again between two
// frames (a beam step, a falling bomb) are still seen.
bool composeGraphics(const DisplaySnapshot& snapshot, std::span<Argb> out) {
    std::array<Argb, 256> colours;
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = argbFromRgb6(snapshot.palette[i]);
    bool persisted = false;
    for (std::size_t i = 0; i < snapshot.pixels.size(); ++i) {
        std::uint8_t index = snapshot.pixels[i];
        if (index == 0 && snapshot.flash[i] != 0) {
            index = snapshot.flash[i];
            persisted = true;
        }
        out[i] = colours[index];
    }
    return persisted;
}

void composeText(const DisplaySnapshot& snapshot, std::span<Argb> out) {
    constexpr int Width = TextPictureSize.width;
    const Argb black = argbFromRgb6(TextColours[0]);
    for (int row = 0; row < TextRows; ++row) {
        for (int column = 0; column < TextColumns; ++column) {
            const TextCell cell = snapshot.text[row * TextColumns + column];
            const Argb ink = argbFromRgb6(TextColours[cell.colour & 15]);
            const std::uint8_t* glyph = glyph8x16(cell.character);
            for (int y = 0; y < 16; ++y) {
                Argb* line = &out[(row * 16 + y) * Width + column * 8];
                for (int x = 0; x < 8; ++x) line[x] = (glyph[y] & (0x80 >> x)) != 0 ? ink : black;
            }
        }
    }
}

}  // namespace

Argb argbFromRgb6(Rgb6 colour) {
    // 6 bits widened to 8 by repeating the top bits: 0 stays 0, 63 becomes 255.
    const auto widen = [](std::uint8_t v) -> Argb { return ((v & 63u) << 2) | ((v & 63u) >> 4); };
    return 0xFF000000u | widen(colour.red) << 16 | widen(colour.green) << 8 | widen(colour.blue);
}

Size pictureSize(DisplayMode mode) { return mode == DisplayMode::Graphics ? GraphicsPictureSize : TextPictureSize; }

bool composePicture(const DisplaySnapshot& snapshot, std::span<Argb> out) {
    if (snapshot.mode == DisplayMode::Graphics) return composeGraphics(snapshot, out);
    composeText(snapshot, out);
    return false;
}

}  // namespace media
