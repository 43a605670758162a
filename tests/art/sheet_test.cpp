/*
 * Checks conversion between a bank and a PNG sheet, where frames lie left to right in a strip 40
 * pixels high and are written as an indexed PNG with the full default palette. Reading maps pixels
 * back to palette indices by exact colour, whether the PNG is RGB or indexed with any palette. It
 * refuses sizes that are not whole frames, colours outside the default palette, partly transparent
 * pixels and files that are not PNGs, and each refusal is a GrhError whose message names the frame
 * and pixel.
 */
#include "sheet.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_dir.h"

namespace {

grh::Bank threeFrames() {
    grh::Bank b;
    b.frames.resize(3);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < grh::FramePixels; ++i) b.frames[k][i] = static_cast<std::uint8_t>((i * 7 + k * 91) % 256);
    return b;
}

// An RGBA image of the given size, every pixel one opaque colour.
grh::PngImage rgbaImage(int width, int height, grh::Rgb8 c) {
    grh::PngImage image;
    image.width = width;
    image.height = height;
    // Each pixel takes four bytes with alpha fixed at 0xFF, so only tests that change the alpha
    // reach the transparency check.
    for (int i = 0; i < width * height; ++i) image.pixels.insert(image.pixels.end(), {c.r, c.g, c.b, 0xFF});
    return image;
}

// Returns the GrhError message, or "accepted" when sheetToBank returns, so each check can search a
// single string.
std::string refusal(const grh::PngImage& image) {
    try {
        grh::sheetToBank(image);
    } catch (const grh::GrhError& e) {
        return e.what();
    }
    return "accepted";
}

TEST(Sheet, IndexedSheetRoundTripsThroughAFile) {
    TempDir dir;
    grh::Bank bank = threeFrames();
    bank.segment = 4660;  // kept in text chunks so the bank comes back byte for byte
    bank.offset = 54;
    grh::writeSheet(dir / "s.png", bank);

    const grh::PngImage png = grh::readPng(dir / "s.png");
    EXPECT_TRUE(png.indexed);
    // Three frames of 40 pixels side by side give a width of 120.
    EXPECT_EQ(png.width, 120);
    EXPECT_EQ(png.height, 40);
    ASSERT_EQ(png.palette.size(), 256u);
    // Entry 12 of the default palette is {63, 21, 21}, which widens to {255, 85, 85}.
    EXPECT_EQ(png.palette[12], (grh::Rgb8{255, 85, 85}));

    const grh::Bank back = grh::readSheet(dir / "s.png");
    // Comparing the encoded bytes also checks segment and offset.
    EXPECT_EQ(grh::encodeBank(back), grh::encodeBank(bank));
}

TEST(Sheet, FramesLieSideBySideLeftToRight) {
    grh::Bank bank;
    bank.frames.resize(2);
    bank.frames[0].fill(0);
    bank.frames[1].fill(0);
    bank.frames[1][3 * 40 + 5] = 44;  // frame 1, pixel (5, 3)
    const grh::PngImage png = grh::bankToSheet(bank);
    // The sheet is 80 wide. Frame 1's pixel (5, 3) sits at column 40 + 5 in row 3, which is index
    // 3 x 80 + 45 = 285.
    EXPECT_EQ(png.pixels[3 * 80 + 45], 44);
    EXPECT_EQ(grh::sheetToBank(png).frames, bank.frames);
}

TEST(Sheet, RgbSheetsMapExactPaletteColours) {
    TempDir dir;
    const auto& p = grh::defaultPalette();
    // An 80 x 40 image makes two frames. Image pixel (41, 2) is frame 1's (1, 2), and (79, 39) is
    // frame 1's (39, 39).
    grh::RgbImage image(80, 40, grh::widen(p[200]));
    image.set(41, 2, {0, 0, 0});
    image.set(79, 39, grh::widen(p[44]));
    grh::writeRgbPng(dir / "rgb.png", image);

    const grh::Bank bank = grh::readSheet(dir / "rgb.png");
    ASSERT_EQ(bank.frames.size(), 2u);
    EXPECT_EQ(bank.frames[0][0], 200);
    EXPECT_EQ(bank.frames[1][2 * 40 + 1], 0);  // black is colour 0, the play field's erase colour
    EXPECT_EQ(bank.frames[1][39 * 40 + 39], 44);
}

TEST(Sheet, IndexedSheetWithAnEditedPaletteIsMappedByColour) {
    grh::PngImage image;
    image.width = 40;
    image.height = 40;
    image.indexed = true;
    // An editor that saved only the colours in use, in its own order.
    image.palette = {grh::widen(grh::defaultPalette()[44]), {0, 0, 0}};
    image.pixels.assign(1600, 1);
    image.pixels[0] = 0;
    const grh::Bank bank = grh::sheetToBank(image);
    // The file's entry 0 holds colour 44 and its entry 1 holds black. The bank must therefore hold
    // 44 and 0, not the file's own indices 0 and 1.
    EXPECT_EQ(bank.frames[0][0], 44);
    EXPECT_EQ(bank.frames[0][1], 0);
}

TEST(Sheet, RefusesWrongSizesForeignColoursAndTransparency) {
    const grh::Rgb8 white{255, 255, 255};
    EXPECT_NE(refusal(rgbaImage(41, 40, white)).find("this one is 41x40"), std::string::npos);
    EXPECT_NE(refusal(rgbaImage(80, 39, white)).find("this one is 80x39"), std::string::npos);
    // A width of 1640 is 41 frames, one more than a bank can hold.
    EXPECT_NE(refusal(rgbaImage(41 * 40, 40, white)).find("1 to 40 frames"), std::string::npos);

    grh::PngImage foreign = rgbaImage(80, 40, white);
    // At four bytes per pixel, row 7 of the 80-wide image at column 45 starts at byte 2420.
    const std::size_t at = (7 * 80 + 45) * 4;  // frame 1, pixel (5, 7)
    foreign.pixels[at] = 1;
    foreign.pixels[at + 1] = 2;
    foreign.pixels[at + 2] = 3;
    EXPECT_EQ(refusal(foreign), "frame 1 pixel (5, 7) has colour #010203, which is not in the default palette");

    grh::PngImage seeThrough = rgbaImage(40, 40, white);
    // Byte 3 is the alpha of pixel (0, 0).
    seeThrough.pixels[3] = 0x80;
    EXPECT_NE(refusal(seeThrough).find("frame 0 pixel (0, 0) is not fully opaque"), std::string::npos);

    grh::PngImage shortPalette;
    shortPalette.width = shortPalette.height = 40;
    shortPalette.indexed = true;
    shortPalette.palette = {{0, 0, 0}};
    shortPalette.pixels.assign(1600, 0);
    // Index 41 is pixel (1, 1) of the 40-wide frame, and entry 1 lies past the one-entry palette.
    shortPalette.pixels[41] = 1;
    EXPECT_NE(refusal(shortPalette).find("pixel (1, 1) uses palette entry 1"), std::string::npos);
}

TEST(Sheet, RefusesFilesThatAreNoPng) {
    TempDir dir;
    // The file starts with the GIF signature, so reading fails on its format. The next line checks
    // the separate case of a missing file.
    const std::uint8_t junk[] = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
    grh::writeFileBytes(dir / "junk.png", junk);
    EXPECT_THROW(grh::readSheet(dir / "junk.png"), grh::GrhError);
    EXPECT_THROW(grh::readSheet(dir / "missing.png"), grh::GrhError);
}

}  // namespace
