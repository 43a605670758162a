// The CPU stretch of the window's picture: crisp where the window is a whole
// multiple of the picture, and a frame that draws only the rows reading
// changed picture rows ends as a frame drawn afresh.
#include "media/screen/changed_rows.h"
#include "media/screen/stretch.h"

#include <gtest/gtest.h>

#include <vector>

#include "../support/picture_pattern.h"

namespace media {
namespace {

std::vector<Argb> drawnAfresh(std::span<const Argb> picture, Size size, Size target) {
    SmoothStretch stretch(size, target);
    std::vector<Argb> out(static_cast<std::size_t>(target.width * target.height));
    stretch.drawRows(picture, {0, target.height}, out.data(), target.width);
    return out;
}

TEST(SmoothStretch, AWholeMultipleIsTheNearestNeighbourScale) {
    // 1600x1200 is 5x6 times 320x200, 1280x800 2x2 times 640x400.
    for (const auto& [picture, target] : {std::pair{GraphicsPictureSize, Size{1600, 1200}},
                                          std::pair{TextPictureSize, Size{1280, 800}}}) {
        const std::vector<Argb> pixels = test_support::picturePattern(picture, 5);
        const std::vector<Argb> out = drawnAfresh(pixels, picture, target);
        const int fx = target.width / picture.width;
        const int fy = target.height / picture.height;
        int wrong = 0;
        for (int y = 0; y < target.height; ++y) {
            for (int x = 0; x < target.width; ++x) {
                const Argb expected = pixels[static_cast<std::size_t>((y / fy) * picture.width + x / fx)];
                wrong += out[static_cast<std::size_t>(y * target.width + x)] != expected ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0) << target.width << "x" << target.height;
    }
}

TEST(SmoothStretch, BlendsEachChannelRoundedBetweenNeighbours) {
    // Two columns stretched to three pixels: the middle one lies halfway.
    // 320 columns to 960 leaves no blend; 320 to 961 puts some between.
    const Size picture{320, 200};
    std::vector<Argb> pixels(static_cast<std::size_t>(picture.width * picture.height), 0xFF000000u);
    for (int y = 0; y < picture.height; ++y) pixels[static_cast<std::size_t>(y * picture.width + 1)] = 0xFFFF8001u;
    const Size target{961, 200};
    const std::vector<Argb> out = drawnAfresh(pixels, picture, target);
    // Every pixel of a row is black, the colour, or a blend whose channels
    // lie between theirs; the first and last of the colour's run are blends.
    int blends = 0;
    for (int x = 0; x < 12; ++x) {
        const Argb p = out[static_cast<std::size_t>(x)];
        EXPECT_EQ(p >> 24, 0xFFu);
        const Argb red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
        EXPECT_LE(green, 0x80u);
        EXPECT_LE(blue, 1u);
        if (p != 0xFF000000u && p != 0xFFFF8001u) {
            ++blends;
            // One weight for all channels: green is about half of red.
            EXPECT_NEAR(static_cast<int>(green), static_cast<int>(red * 0x80 / 0xFF), 1) << "x " << x;
        }
    }
    EXPECT_GE(blends, 1);
}

TEST(SmoothStretch, DrawingOnlyTheRowsThatReadChangedRowsEndsAsDrawnAfresh) {
    const std::vector<std::vector<int>> steps = {{3, 150}, {0, 199}, {40, 43, 47}, {10}, {100, 101}};
    for (const Size picture : {GraphicsPictureSize, TextPictureSize}) {
        for (const Size target : {Size{960, 720}, Size{1440, 1080}, Size{643, 482}, Size{800, 600}}) {
            std::vector<Argb> pixels = test_support::picturePattern(picture, 1);
            SmoothStretch stretch(picture, target);
            std::vector<Argb> shown = drawnAfresh(pixels, picture, target);
            for (std::size_t step = 0; step < steps.size(); ++step) {
                ChangedRows rows;
                rows.take(pixels, picture);
                rows.clear();
                for (int row : steps[step]) {
                    if (row >= picture.height) continue;
                    std::fill_n(pixels.begin() + row * picture.width, picture.width, 0xFF00FF00u + static_cast<Argb>(step));
                }
                rows.take(pixels, picture);
                for (const RowRange changed : rows.runs(8)) {
                    const RowRange redrawn = stretch.targetRowsReading(changed);
                    stretch.drawRows(pixels, redrawn, shown.data() + redrawn.first * target.width, target.width);
                }
                EXPECT_TRUE(shown == drawnAfresh(pixels, picture, target))
                    << picture.width << "x" << picture.height << " to " << target.width << "x" << target.height
                    << ", step " << step;
            }
        }
    }
}

TEST(ChangedRows, MarksRowsThatDifferAndEveryRowOfANewSize) {
    const Size size{4, 6};
    std::vector<Argb> pixels = test_support::picturePattern(size, 2);
    ChangedRows rows;
    rows.take(pixels, size);
    EXPECT_EQ(rows.runs(1), (std::vector<RowRange>{{0, 6}})) << "a first picture is all new";
    rows.clear();
    rows.take(pixels, size);
    EXPECT_TRUE(rows.runs(1).empty()) << "the same picture again";
    pixels[1 * 4 + 3] = 1;  // row 1
    pixels[4 * 4] = 2;      // row 4
    rows.take(pixels, size);
    EXPECT_EQ(rows.runs(1), (std::vector<RowRange>{{1, 2}, {4, 5}}));
    EXPECT_EQ(rows.runs(4), (std::vector<RowRange>{{1, 5}})) << "runs closer than the gap are joined";
    rows.clear();
    rows.take(test_support::picturePattern({4, 2}, 2), {4, 2});
    EXPECT_EQ(rows.runs(1), (std::vector<RowRange>{{0, 2}}));
}

}  // namespace
}  // namespace media
