/*
 * Draws text in a built-in 3x5 font onto an RgbImage. glyphRows upper-cases a character and finds
 * its pattern by a linear search of the glyph table. drawTinyText paints each set font pixel as a
 * scale x scale square and moves four font columns to the right per character. tinyTextWidth gives
 * the same width without the final gap, so callers can place a label before drawing it.
 */
#include "tiny_font.h"

#include <array>
#include <cctype>

namespace grh {
namespace {

// rows holds 15 characters read row by row; font pixel (col, r) is at r * 3 + col.
struct Glyph {
    char c;
    const char* rows;  // 5 rows of 3 pixels, '#' set
};

// Entry order does not matter, since lookup compares each entry's character in turn; if a
// character appeared twice, its first entry would win.
constexpr std::array<Glyph, 39> glyphs{{
    {'0', "###"
          "#.#"
          "#.#"
          "#.#"
          "###"},
    {'1', ".#."
          "##."
          ".#."
          ".#."
          "###"},
    {'2', "##."
          "..#"
          ".#."
          "#.."
          "###"},
    {'3', "##."
          "..#"
          ".#."
          "..#"
          "##."},
    {'4', "#.#"
          "#.#"
          "###"
          "..#"
          "..#"},
    {'5', "###"
          "#.."
          "##."
          "..#"
          "##."},
    {'6', ".##"
          "#.."
          "###"
          "#.#"
          "###"},
    {'7', "###"
          "..#"
          ".#."
          ".#."
          ".#."},
    {'8', "###"
          "#.#"
          "###"
          "#.#"
          "###"},
    {'9', "###"
          "#.#"
          "###"
          "..#"
          "##."},
    {'A', ".#."
          "#.#"
          "###"
          "#.#"
          "#.#"},
    {'B', "##."
          "#.#"
          "##."
          "#.#"
          "##."},
    {'C', ".##"
          "#.."
          "#.."
          "#.."
          ".##"},
    {'D', "##."
          "#.#"
          "#.#"
          "#.#"
          "##."},
    {'E', "###"
          "#.."
          "##."
          "#.."
          "###"},
    {'F', "###"
          "#.."
          "##."
          "#.."
          "#.."},
    {'G', ".##"
          "#.."
          "#.#"
          "#.#"
          ".##"},
    {'H', "#.#"
          "#.#"
          "###"
          "#.#"
          "#.#"},
    {'I', "###"
          ".#."
          ".#."
          ".#."
          "###"},
    {'J', "..#"
          "..#"
          "..#"
          "#.#"
          ".#."},
    {'K', "#.#"
          "#.#"
          "##."
          "#.#"
          "#.#"},
    {'L', "#.."
          "#.."
          "#.."
          "#.."
          "###"},
    {'M', "#.#"
          "###"
          "###"
          "#.#"
          "#.#"},
    {'N', "##."
          "#.#"
          "#.#"
          "#.#"
          "#.#"},
    {'O', ".#."
          "#.#"
          "#.#"
          "#.#"
          ".#."},
    {'P', "##."
          "#.#"
          "##."
          "#.."
          "#.."},
    {'Q', ".#."
          "#.#"
          "#.#"
          "##."
          ".##"},
    {'R', "##."
          "#.#"
          "##."
          "#.#"
          "#.#"},
    {'S', ".##"
          "#.."
          ".#."
          "..#"
          "##."},
    {'T', "###"
          ".#."
          ".#."
          ".#."
          ".#."},
    {'U', "#.#"
          "#.#"
          "#.#"
          "#.#"
          "###"},
    {'V', "#.#"
          "#.#"
          "#.#"
          "#.#"
          ".#."},
    {'W', "#.#"
          "#.#"
          "###"
          "###"
          "#.#"},
    {'X', "#.#"
          "#.#"
          ".#."
          "#.#"
          "#.#"},
    {'Y', "#.#"
          "#.#"
          ".#."
          ".#."
          ".#."},
    {'Z', "###"
          "..#"
          ".#."
          "#.."
          "###"},
    {'.', "..."
          "..."
          "..."
          "..."
          ".#."},
    {'-', "..."
          "..."
          "###"
          "..."
          "..."},
    {':', "..."
          ".#."
          "..."
          ".#."
          "..."},
}};

const char* glyphRows(char c) {
    // Passing toupper an unsigned char keeps negative char values out of it; lower-case letters
    // thus find the capital glyphs.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& g : glyphs)
        if (g.c == upper) return g.rows;
    // Null means no glyph, and the caller leaves that cell blank.
    return nullptr;
}

}  // namespace

void drawTinyText(RgbImage& image, int x, int y, int scale, std::string_view text, Rgb8 colour) {
    for (char c : text) {
        // Pixels go through image.set, which drops any that fall outside the canvas.
        if (const char* rows = glyphRows(c)) {
            for (int r = 0; r < GlyphHeight; ++r)
                for (int col = 0; col < GlyphWidth; ++col)
                    if (rows[r * GlyphWidth + col] == '#')
                        for (int dy = 0; dy < scale; ++dy)
                            for (int dx = 0; dx < scale; ++dx)
                                image.set(x + col * scale + dx, y + r * scale + dy, colour);
        }
        // The advance happens for characters without a glyph too, so a space or unknown sign still
        // takes a full cell.
        x += (GlyphWidth + 1) * scale;
    }
}

int tinyTextWidth(std::string_view text, int scale) {
    // Each character takes 4 font columns, minus the last gap: "AB" at scale 2 gives 2 * 4 * 2 - 2
    // = 14 pixels.
    return text.empty() ? 0 : static_cast<int>(text.size()) * (GlyphWidth + 1) * scale - scale;
}

}  // namespace grh
