// The text grid on both screens: 40x25 cells of 8x8 pixels on the graphics
// Screen, 80x25 character cells on the text screen. Rows 1..24 form the
// window that scrolls; row 25 never moves.
#include "media/text/text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "media/media.h"
#include "media/screen/display.h"
#include "media/text/glyphs.h"
#include "media/time/clock.h"
#include "media/time/pacing_costs.h"

namespace media {

namespace {

constexpr int GridColumns = 40;
constexpr int WindowRows = 24;
constexpr int CellSize = 8;

// Text mode uses TextColumns; the graphics Screen has 40 cells per row.
int columnsOf(const ScreenState& screen) { return screen.mode == DisplayMode::Graphics ? GridColumns : TextColumns; }

// The whole 8x8 cell is overwritten: glyph pixels in the current colour,
// the rest in colour 0.
void drawCharacter(ScreenState& screen, std::uint8_t c) {
    if (screen.mode == DisplayMode::Text) {
        // Cells run row by row and the cursor is 1-based, so row 2, column 1 is cell 80.
        const auto cell = static_cast<std::size_t>((screen.row - 1) * TextColumns + screen.column - 1);
        screen.text[cell] = TextCell{c, static_cast<std::uint8_t>(screen.colour)};
        return;
    }
    const std::uint8_t* glyph = glyph8x8(c);
    const int left = CellSize * (screen.column - 1), top = CellSize * (screen.row - 1);
    const auto colour = static_cast<std::uint8_t>(screen.colour);
    for (int i = 0; i < CellSize; ++i) {
        for (int j = 0; j < CellSize; ++j) {
            // Bit 7 of each row byte is the leftmost pixel; an unset bit writes colour 0 rather
            // than leaving the old pixel.
            screen.canvas.put(left + j, top + i, (glyph[i] & (0x80 >> j)) != 0 ? colour : 0);
        }
    }
}

int scrollWindow(ScreenState& screen) {
    if (screen.mode == DisplayMode::Text) {
        // Rows 2..24 move up to 1..23, and row 24 becomes blanks in colour 7; row 25 is untouched.
        // No pixels move, so pacing charges nothing for this.
        std::copy(screen.text.begin() + TextColumns, screen.text.begin() + TextColumns * WindowRows, screen.text.begin());
        std::fill_n(screen.text.begin() + TextColumns * (WindowRows - 1), TextColumns, TextCell{' ', 7});
        return 0;
    }
    // Pixel rows 8..191 move up to 0..183; rows 184..191 become colour 0.
    auto& canvas = screen.canvas;
    const int lastRow = CellSize * WindowRows - 1;
    // lastRow is 191, so y runs from 0 to 183, each row copied from 8 rows below.
    for (int y = 0; y + CellSize <= lastRow; ++y) {
        canvas.copyRow(y, 0, canvas.pixels.data() + (y + CellSize) * ScreenWidth, ScreenWidth);
    }
    for (int y = lastRow - CellSize + 1; y <= lastRow; ++y) canvas.fillRow(y, 0, ScreenWidth - 1, 0);
    // Every pixel of the 24-row window is counted as written, for the pacing charge.
    return ScreenWidth * CellSize * WindowRows;
}

void newLine(ScreenState& screen, TextWork& work) {
    screen.column = 1;
    // At row 24, or on row 25 after locate, the window scrolls and the cursor lands on row 24.
    if (screen.row >= WindowRows) {
        work.pixelsMoved += scrollWindow(screen);
        screen.row = WindowRows;
    } else {
        ++screen.row;
    }
}

void chargeText(const TextWork& work) {
    // For example, 10 characters with no scroll cost 0.15 ms + 10 × 0.15 ms = 1.65 ms.
    clock::charge(costs::Call + work.characters * costs::Character + work.pixelsMoved * costs::PixelWritten);
}

}  // namespace

std::string numberField(std::int16_t n) {
    const int value = n;
    // For example, -5 gives "-5 " and 7 gives " 7 ". Widening to int first lets abs(-32768) work.
    std::string field(1, value < 0 ? '-' : ' ');
    field += std::to_string(std::abs(value));
    field += ' ';
    return field;
}

TextWork writeText(ScreenState& screen, std::string_view text, bool endLine) {
    TextWork work;
    const int columns = columnsOf(screen);
    // A text longer than the rest of the row starts on a new row, unless the
    // row is still empty.
    if (static_cast<int>(text.size()) > columns + 1 - screen.column && screen.column != 1) newLine(screen, work);
    for (const char c : text) {
        // The wrap comes before drawing, so after the last cell of a row the column is columns + 1
        // and the next character wraps.
        if (screen.column > columns) newLine(screen, work);
        drawCharacter(screen, static_cast<std::uint8_t>(c));
        ++screen.column;
        ++work.characters;
    }
    if (endLine) newLine(screen, work);
    return work;
}

void setColour(int colour) {
    auto& screen = screenState();
    // The range depends on the screen shown: 0..255 in graphics mode, 0..31 in text mode.
    const int highest = screen.mode == DisplayMode::Graphics ? 255 : 31;
    if (colour < 0 || colour > highest) {
        fatalError("Illegal function call",
                   "setColour(" + std::to_string(colour) + "): colours are 0.." + std::to_string(highest) + " here");
    }
    {
        std::lock_guard lock(screen.mutex);
        screen.colour = colour;
    }
    clock::charge(costs::Call);
}

void locate(int row, int column) {
    auto& screen = screenState();
    const int columns = columnsOf(screen);
    // Rows may reach row 25, outside the scrolling window.
    if (row < 1 || row > TextRows || column < 1 || column > columns) {
        fatalError("Illegal function call", "locate(" + std::to_string(row) + ", " + std::to_string(column) +
                                                "): the cursor goes to rows 1..25, columns 1.." +
                                                std::to_string(columns));
    }
    {
        std::lock_guard lock(screen.mutex);
        screen.row = row;
        screen.column = column;
    }
    clock::charge(costs::Call);
}

void printText(std::string_view text, bool endLine) {
    auto& screen = screenState();
    TextWork work;
    {
        std::lock_guard lock(screen.mutex);
        work = writeText(screen, text, endLine);
        // The change count is bumped under the same lock as the write, so a reader never sees it
        // ahead of the text.
        ++screen.changes;
    }
    chargeText(work);
}

void printNumber(std::int16_t n) { printText(numberField(n), true); }

}  // namespace media
