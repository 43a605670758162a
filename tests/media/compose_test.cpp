#include "media/screen/compose.h"
#include "media/text/glyphs.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace media {
namespace {

constexpr Argb Black = 0xFF000000u;
constexpr Argb Cyan = 0xFF00FFFFu;
constexpr Argb Red = 0xFFFF0000u;
constexpr Argb LightCyan = 0xFF55FFFFu;

std::unique_ptr<DisplaySnapshot> graphics() {
    auto s = std::make_unique<DisplaySnapshot>();
    s->mode = DisplayMode::Graphics;
    s->palette[11] = {21, 63, 63};
    s->palette[12] = {63, 0, 0};
    return s;
}

std::vector<Argb> compose(const DisplaySnapshot& s, bool* persisted = nullptr) {
    const Size size = pictureSize(s.mode);
    std::vector<Argb> out(static_cast<std::size_t>(size.width * size.height), 0);
    const bool p = composePicture(s, out);
    if (persisted != nullptr) *persisted = p;
    return out;
}

TEST(Compose, SixBitComponentsSpanTheFullRange) {
    EXPECT_EQ(argbFromRgb6({0, 0, 0}), Black);
    EXPECT_EQ(argbFromRgb6({63, 63, 63}), 0xFFFFFFFFu);
    EXPECT_EQ(argbFromRgb6({42, 21, 0}), 0xFFAA5500u);  // brown of the default palette
    EXPECT_EQ(argbFromRgb6({1, 32, 62}), 0xFF0482FBu);
}

TEST(Compose, PaletteChangeShowsOnEveryPixelOfThatIndex) {
    auto s = graphics();
    s->pixels[0] = 12;
    s->pixels[160 + 100 * 320] = 12;
    s->pixels[319 + 199 * 320] = 12;
    s->pixels[1] = 11;
    EXPECT_EQ(compose(*s)[0], Red);
    s->palette[12] = {0, 63, 63};
    const auto out = compose(*s);
    EXPECT_EQ(out[0], Cyan);
    EXPECT_EQ(out[160 + 100 * 320], Cyan);
    EXPECT_EQ(out[319 + 199 * 320], Cyan);
    EXPECT_EQ(out[1], LightCyan);
    EXPECT_EQ(out[2], Black);
}

// A beam drawn and erased since the last frame is shown once; what is on the
// screen now is shown as it is, never covered by an older colour.
TEST(Compose, ErasedDrawingsPersistForOneFrameWithoutSmearing) {
    auto s = graphics();
    const int erasedBeam = 50 + 80 * 320;  // drawn in 11, erased to 0
    const int overdrawn = 51 + 80 * 320;   // drawn in 11, then 12 on top
    const int steady = 52 + 80 * 320;      // 12 all along, untouched
    s->flash[erasedBeam] = 11;
    s->pixels[overdrawn] = 12;
    s->flash[overdrawn] = 11;
    s->pixels[steady] = 12;

    bool persisted = false;
    auto out = compose(*s, &persisted);
    EXPECT_TRUE(persisted);
    EXPECT_EQ(out[erasedBeam], LightCyan);
    EXPECT_EQ(out[overdrawn], Red);
    EXPECT_EQ(out[steady], Red);

    // The next snapshot has no flash record any more: the beam is gone.
    s->flash = {};
    out = compose(*s, &persisted);
    EXPECT_FALSE(persisted);
    EXPECT_EQ(out[erasedBeam], Black);
    EXPECT_EQ(out[steady], Red);
}

TEST(Compose, PersistedPixelsTakeTheCurrentPalette) {
    auto s = graphics();
    s->flash[7] = 12;
    s->palette[12] = {0, 63, 63};
    EXPECT_EQ(compose(*s)[7], Cyan);
}

TEST(Compose, TextScreenUsesTheEightBySixteenFontAndTheSixteenColours) {
    auto s = std::make_unique<DisplaySnapshot>();
    s->mode = DisplayMode::Text;
    s->palette[12] = {0, 0, 0};  // the graphics palette plays no part
    s->text[0] = {'A', 12};
    s->text[79 + 24 * 80] = {0xDB, 11};    // full block, bottom right cell
    s->text[1] = {0xDB, 12 + 16};          // blinking colours show their base colour
    const auto out = compose(*s);
    ASSERT_EQ(out.size(), 640u * 400u);

    const std::uint8_t* a = glyph8x16('A');
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            const Argb want = (a[y] & (0x80 >> x)) != 0 ? 0xFFFF5555u : Black;
            ASSERT_EQ(out[y * 640 + x], want) << x << "," << y;
        }
    }
    EXPECT_EQ(out[399 * 640 + 639], LightCyan);
    EXPECT_EQ(out[384 * 640 + 632], LightCyan);
    EXPECT_EQ(out[8 * 640 + 8], 0xFFFF5555u);
    EXPECT_EQ(out[8 * 640 + 20], Black);  // blank cells are black
}

}  // namespace
}  // namespace media
