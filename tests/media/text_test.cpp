// The text grid on the graphics Screen, the 80x25 text screen, number
// fields, wrapping and scrolling, and the glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "media/media.h"
#include "media/screen/display.h"
#include "media/text/glyphs.h"
#include "media/text/text.h"
#include "test_program.h"

namespace {

// Reads row `row`, counted from 1, of the snapshot's 80-column text array, characters only,
// without colours.
std::string textRow(const media::DisplaySnapshot& shot, int row) {
    std::string text;
    for (int column = 0; column < media::TextColumns; ++column) {
        text += static_cast<char>(shot.text[static_cast<std::size_t>((row - 1) * media::TextColumns + column)].character);
    }
    return text;
}

TEST(TextGrid, PrintsGlyphCellsAndMovesTheCursor) {
    mediatest::run([] {
        mediatest::freshGraphics();
        media::setColour(12);
        media::locate(10, 14);
        // Row 10, column 14 puts the 13 characters in cells 14..26, pixels x 104..215 and y
        // 72..79; the true argument ends the line after the text.
        media::printText("M I R A N O S", true);
        EXPECT_EQ(mediatest::gridRow(10), std::string(13, ' ') + "M I R A N O S" + std::string(14, ' '));
        // Every lit pixel is in colour 12 inside columns 14..26 of row 10.
        for (const auto& [x, y] : mediatest::litPixels()) {
            ASSERT_TRUE(x >= 104 && x <= 215 && y >= 72 && y <= 79) << x << ", " << y;
            ASSERT_EQ(media::getPixel(x, y), 12);
        }
        // The end of line left the cursor at row 11, column 1.
        media::printText("X", false);
        EXPECT_EQ(mediatest::gridRow(11).substr(0, 2), "X ");
    });
}

// Cells 3..10 of row 5 cover x 16..79 and y 32..39. Only 0 or the second colour appears there, so
// each print clears its whole cell, including the box under it and the first print's glyph, while
// x 80 just past the text keeps colour 9.
TEST(TextGrid, PrintingAgainReplacesTheWholeCell) {
    mediatest::run([] {
        mediatest::freshGraphics();
        media::fillBox(0, 0, 319, 199, 9);  // a picture under the text
        for (const int colour : {16, 17}) {
            media::setColour(colour);
            media::locate(5, 3);
            media::printText("PRESENTS", false);
        }
        int glyphPixels = 0;
        for (int y = 32; y < 40; ++y) {
            for (int x = 16; x < 80; ++x) {
                const int colour = media::getPixel(x, y);
                ASSERT_TRUE(colour == 0 || colour == 17) << x << ", " << y << ": " << colour;
                glyphPixels += colour == 17;
            }
        }
        EXPECT_GT(glyphPixels, 0);
        EXPECT_EQ(media::getPixel(80, 32), 9);
    });
}

TEST(TextGrid, NumberFieldsHaveASignPlaceAndATrailingBlank) {
    // Non-negative numbers get a space in the sign place, and every field ends with one blank; the
    // last two cases are the limits of int16.
    const std::vector<std::pair<std::int16_t, std::string>> cases = {
        {120, " 120 "}, {-5, "-5 "}, {0, " 0 "}, {-120, "-120 "}, {-32768, "-32768 "}, {32767, " 32767 "},
    };
    for (const auto& [n, field] : cases) EXPECT_EQ(media::numberField(n), field) << n;
}

TEST(TextGrid, StatusFieldsLandInTheirColumns) {
    // "Leben:" fills columns 29..34 and the number field starts at 35; substr(28) is columns
    // 29..40, so the expected strings are 12 characters long.
    const std::vector<std::pair<std::int16_t, std::string>> cases = {{5, "Leben: 5    "}, {100, "Leben: 100  "}};
    for (const auto& [lives, expected] : cases) {
        // Structured bindings cannot be captured by a C++17 lambda, so they are copied in through
        // init-captures.
        mediatest::run([&, lives = lives, expected = expected] {
            mediatest::freshGraphics();
            media::locate(1, 29);
            media::printText("Leben:", false);
            media::printNumber(lives);
            EXPECT_EQ(mediatest::gridRow(1).substr(28), expected);
            // The number ended the line.
            media::printText("Y", false);
            EXPECT_EQ(mediatest::gridRow(2)[0], 'Y');
        });
    }
}

struct WrapCase {
    const char* name;
    int column;
    std::string text;
    std::string row5, row6;  // columns 31..40 of rows 5 and 6
};

// A text that does not fit the columns left in the row moves to the next row before printing; from
// column 35 there are 6 cells, 35..40, so 10 bytes move down and 6 stay.
TEST(TextGrid, TextsThatDoNotFitStartOnTheNextRow) {
    const std::vector<WrapCase> cases = {
        {"10 bytes at column 35 move down first", 35, "ABCDEFGHIJ", "          ", "ABCDEFGHIJ"},
        {"6 bytes at column 35 stay and end in column 40", 35, "ABCDEF", "    ABCDEF", "          "},
        {"4 bytes at column 37 just fit", 37, "1234", "      1234", "          "},
    };
    for (const auto& c : cases) {
        mediatest::run([&] {
            mediatest::freshGraphics();
            media::locate(5, c.column);
            media::printText(c.text, false);
            EXPECT_EQ(mediatest::gridRow(5).substr(30), c.row5) << c.name;
            EXPECT_EQ(mediatest::gridRow(6).substr(0, 10), c.row6) << c.name;
        });
    }
    mediatest::run([] {
        mediatest::freshGraphics();
        // Six bytes end in column 40; the cursor is then one past the end and
        // the next character goes to the next row first.
        media::locate(5, 35);
        media::printText("ABCDEF", false);
        media::printText("G", false);
        EXPECT_EQ(mediatest::gridRow(6)[0], 'G');
        // A field of 5 cells at column 37 has room for 4 only.
        media::locate(8, 37);
        media::printNumber(100);
        // A 5-cell field has only 4 cells left from column 37, so the whole field " 100 " goes to
        // row 9.
        EXPECT_EQ(mediatest::gridRow(8).substr(36), "    ");
        EXPECT_EQ(mediatest::gridRow(9).substr(0, 5), " 100 ");
        // From column 1 a long text simply wraps.
        media::locate(12, 1);
        media::printText(std::string(40, 'a') + "bcd", false);
        // At column 1 there is no next row to move to first, so the 43 bytes fill row 12 and carry
        // "bcd" onto row 13.
        EXPECT_EQ(mediatest::gridRow(12), std::string(40, 'a'));
        EXPECT_EQ(mediatest::gridRow(13).substr(0, 4), "bcd ");
    });
}

TEST(TextGrid, NewLinesOnTheLastRowsScrollTheWindowButNotRow25) {
    // Ending a line on row 24 or 25 scrolls rows 1..24 up by one: "TWO" reaches row 1, "LAST" row
    // 23, and row 24 is cleared. Row 25 keeps "BOTTOM" in both cases and gets "END" only when the
    // text was printed there, and in both cases the cursor is left at row 24, column 1.
    for (const int fromRow : {24, 25}) {
        mediatest::run([fromRow] {
            mediatest::freshGraphics();
            media::locate(2, 1);
            media::printText("TWO", false);
            media::locate(24, 1);
            media::printText("LAST", false);
            media::locate(25, 1);
            media::printText("BOTTOM", false);
            media::locate(fromRow, 10);
            media::printText("END", true);
            EXPECT_EQ(mediatest::gridRow(1).substr(0, 4), "TWO ");
            EXPECT_EQ(mediatest::gridRow(23).substr(0, 12), fromRow == 24 ? "LAST     END" : "LAST        ");
            EXPECT_EQ(mediatest::gridRow(24), std::string(40, ' '));
            EXPECT_EQ(mediatest::gridRow(25).substr(0, 12), fromRow == 24 ? "BOTTOM      " : "BOTTOM   END");
            // The cursor is at row 24, column 1.
            media::printText("Q", false);
            EXPECT_EQ(mediatest::gridRow(24)[0], 'Q');
        });
    }
}

TEST(TextGrid, ScrollMovesPixelsUpByOneCell) {
    mediatest::run([] {
        mediatest::freshGraphics();
        // y 8 is the top pixel row of grid row 2, and it moves to y 0; y 191 is the bottom row of
        // grid row 24 (184..191), and it moves to 183; y 195 lies in row 25 (192..199) and stays.
        media::setPixel(5, 8, 9);      // row 2 of the grid
        media::setPixel(6, 191, 10);   // row 24
        media::setPixel(7, 195, 11);   // row 25 stays
        media::locate(24, 1);
        // An empty text that ends the line still scrolls.
        media::printText("", true);
        EXPECT_EQ(media::getPixel(5, 0), 9);
        EXPECT_EQ(media::getPixel(6, 183), 10);
        EXPECT_EQ(media::getPixel(6, 191), 0);
        EXPECT_EQ(media::getPixel(7, 195), 11);
        EXPECT_EQ(media::getPixel(5, 8), 0);
    });
}

TEST(TextGrid, CursorAndColourChecks) {
    struct Case {
        const char* name;
        bool textScreen;
        std::function<void()> call;
        bool fatal;
    };
    // The graphics grid accepts rows 1..25, columns 1..40 and colours 0..255; the text screen
    // accepts columns up to 80 and colours up to 31. Any value outside these ends the run with
    // "Illegal function call".
    const std::vector<Case> cases = {
        {"row 25", false, [] { media::locate(25, 1); }, false},
        {"column 40", false, [] { media::locate(1, 40); }, false},
        {"row 26", false, [] { media::locate(26, 1); }, true},
        {"column 41", false, [] { media::locate(1, 41); }, true},
        {"row 0", false, [] { media::locate(0, 5); }, true},
        {"column 0", false, [] { media::locate(3, 0); }, true},
        {"column 80 on the text screen", true, [] { media::locate(1, 80); }, false},
        {"column 81 on the text screen", true, [] { media::locate(1, 81); }, true},
        {"colour 255", false, [] { media::setColour(255); }, false},
        {"colour 256", false, [] { media::setColour(256); }, true},
        {"colour -1", false, [] { media::setColour(-1); }, true},
        {"colour 31 on the text screen", true, [] { media::setColour(31); }, false},
        {"colour 32 on the text screen", true, [] { media::setColour(32); }, true},
    };
    for (const auto& c : cases) {
        const auto end = mediatest::run([&] {
            // Every case starts from the same fresh graphics Screen, and the text cases then
            // switch to the text screen.
            mediatest::freshGraphics();
            if (c.textScreen) media::setTextMode();
            c.call();
        });
        EXPECT_EQ(end.reason, c.fatal ? "fatal: Illegal function call" : "returned") << c.name;
    }
}

TEST(TextScreen, HoldsCharactersAndColoursIn80Columns) {
    mediatest::run([] {
        mediatest::freshGraphics();
        media::setTextMode();
        auto shot = mediatest::snapshot();
        EXPECT_EQ(shot->mode, media::DisplayMode::Text);
        EXPECT_EQ(textRow(*shot, 1), std::string(80, ' '));
        // A new text screen is blank, with colour 7 in its cells; later colours are stored in each
        // cell as it is written.
        EXPECT_EQ(shot->text[0].colour, 7);

        media::printText("Auf Wiedersehen", true);
        media::setColour(12);
        media::locate(3, 75);
        // From column 75 there are 6 cells, so the 8 bytes move whole to row 4 and row 3 stays
        // blank.
        media::printText("ABCDEFGH", false);  // 8 bytes, room for 6: next row
        media::setColour(11);
        media::locate(5, 79);
        media::printText("xy", false);  // fits exactly
        // "xy" ends in column 80, and the following "z" starts at row 6, column 1.
        media::printText("z", false);   // column 81: wraps
        shot = mediatest::snapshot();
        EXPECT_EQ(textRow(*shot, 1).substr(0, 16), "Auf Wiedersehen ");
        EXPECT_EQ(shot->text[0].colour, 7);
        EXPECT_EQ(textRow(*shot, 3), std::string(80, ' '));
        EXPECT_EQ(textRow(*shot, 4).substr(0, 9), "ABCDEFGH ");
        EXPECT_EQ(shot->text[3 * 80].colour, 12);
        EXPECT_EQ(textRow(*shot, 5).substr(78), "xy");
        EXPECT_EQ(textRow(*shot, 6)[0], 'z');
        EXPECT_EQ(shot->text[5 * 80].colour, 11);
    });
}

TEST(TextScreen, ScrollsRows1To24AndClearScreenKeepsRow25) {
    mediatest::run([] {
        mediatest::freshGraphics();
        media::setTextMode();
        media::printText("first", true);
        media::printText("second", true);
        media::locate(25, 1);
        media::printText("status", false);
        media::locate(24, 1);
        // Ending the line on row 24 scrolls rows 1..24, so "first" leaves the screen and "second"
        // reaches row 1, while "status" on row 25 stays.
        media::printText("last", true);
        auto shot = mediatest::snapshot();
        EXPECT_EQ(textRow(*shot, 1).substr(0, 7), "second ");
        EXPECT_EQ(textRow(*shot, 23).substr(0, 5), "last ");
        EXPECT_EQ(textRow(*shot, 24), std::string(80, ' '));
        EXPECT_EQ(textRow(*shot, 25).substr(0, 6), "status");

        // clearScreen blanks rows 1..24 and puts the cursor at row 1, column 1, where "top" then
        // prints; row 25 keeps "status".
        media::clearScreen();
        media::printText("top", false);
        shot = mediatest::snapshot();
        EXPECT_EQ(textRow(*shot, 1).substr(0, 4), "top ");
        EXPECT_EQ(textRow(*shot, 23), std::string(80, ' '));
        EXPECT_EQ(textRow(*shot, 25).substr(0, 6), "status");
    });
}

TEST(Glyphs, HoldTheLettersOfTheGameIncludingTheUmlauts) {
    // Copies `height` bytes of a glyph, one byte per pixel row.
    auto rows = [](const std::uint8_t* glyph, int height) { return std::vector<std::uint8_t>(glyph, glyph + height); };
    auto blank = [](const std::vector<std::uint8_t>& glyph) {
        return std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t row) { return row == 0; });
    };
    // Each umlaut is its base letter with dots above: the same foot, another
    // head.
    const std::vector<std::pair<std::uint8_t, char>> umlauts = {{0x81, 'u'}, {0x84, 'a'}, {0x94, 'o'}, {0x9A, 'U'}};
    // Each check runs on both the 8-row and the 16-row font, through pointers to their lookup
    // functions.
    for (const auto& [height, glyph] : {std::pair{8, &media::glyph8x8}, std::pair{16, &media::glyph8x16}}) {
        EXPECT_TRUE(blank(rows(glyph(' '), height)));
        EXPECT_TRUE(blank(rows(glyph(0x00), height)));  // code 0 shows nothing
        // Box drawing: a full-width rule, and a vertical bar in every row.
        const auto rule = rows(glyph(0xC4), height), bar = rows(glyph(0xB3), height);
        // Exactly one row has all eight bits set and every other row is empty.
        EXPECT_EQ(std::count(rule.begin(), rule.end(), 0xFF), 1) << height;
        EXPECT_EQ(std::count(rule.begin(), rule.end(), 0x00), height - 1) << height;
        EXPECT_TRUE(std::all_of(bar.begin(), bar.end(), [&](std::uint8_t row) { return row != 0 && row == bar[0]; }))
            << height;
        // Letters and digits at both ends of their ranges, and the colon and minus, all have
        // visible pixels.
        for (const char c : std::string("AZaz09:-")) EXPECT_FALSE(blank(rows(glyph(static_cast<std::uint8_t>(c)), height))) << c;
        EXPECT_NE(rows(glyph('O'), height), rows(glyph('0'), height));
        for (const auto& [umlaut, base] : umlauts) {
            const auto marked = rows(glyph(umlaut), height), plain = rows(glyph(static_cast<std::uint8_t>(base)), height);
            EXPECT_NE(marked, plain) << "code " << int{umlaut} << " in the " << height << "-row font";
            // The last quarter of the rows, 2 of 8 or 4 of 16, must match the base letter, while
            // the glyph as a whole must differ from it.
            EXPECT_TRUE(std::equal(marked.end() - height / 4, marked.end(), plain.end() - height / 4))
                << "code " << int{umlaut} << " in the " << height << "-row font";
        }
    }
}

TEST(Glyphs, UmlautsPrintFromTheFont) {
    mediatest::run([] {
        mediatest::freshGraphics();
        media::locate(3, 1);
        // The string is split after \x81 so that "ckkehr" is not read as further hex digits of
        // that escape.
        media::printText("R\x81" "ckkehr \x84\x94\x9A", false);
        // gridRow searches all 256 codes, so the umlaut cells read back as their own codes.
        EXPECT_EQ(mediatest::gridRow(3).substr(0, 12), "R\x81" "ckkehr \x84\x94\x9A");
    });
}

}  // namespace
