#include "media/screen/layout.h"

#include <gtest/gtest.h>

namespace media {
namespace {

TEST(Layout, WindowOpensAtTheLargestMultipleThatFitsFourFifthsOfTheDesktop) {
    struct Case {
        Size desktop;
        int scale;
    };
    const Case cases[] = {
        {{1920, 1080}, 3},  // 80 %: 1536x864; 4x would be 960 rows
        {{2560, 1440}, 4},  // 2048x1152: 4x is 1280x960
        {{3840, 2160}, 7},  // 3072x1728: 7x is 2240x1680
        {{1600, 1200}, 4},  // exactly 1280x960
        {{1599, 1200}, 3},  // a pixel short of 4x in width
        {{1024, 768}, 2},
        {{800, 600}, 2},    // 2x does not fit, but is the least
        {{0, 0}, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(initialWindowScale(c.desktop), c.scale) << c.desktop.width << "x" << c.desktop.height;
    }
}

TEST(Layout, PictureIsTheLargestCentredFourToThreeRectangle) {
    struct Case {
        Size output;
        Rect picture;
    };
    const Case cases[] = {
        {{960, 720}, {0, 0, 960, 720}},       // exact 4:3
        {{1920, 1080}, {240, 0, 1440, 1080}},  // bars left and right
        {{800, 1000}, {0, 200, 800, 600}},     // bars above and below
        {{1000, 749}, {0, 0, 999, 749}},       // 749 * 4/3 = 998.67, rounded
        {{641, 480}, {0, 0, 640, 480}},        // an odd pixel left over stays at the right
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pictureRect(c.output), c.picture) << c.output.width << "x" << c.output.height;
    }
}

TEST(Layout, PrescaleUsesWholeFactorsPerAxisThatFitThePicture) {
    struct Case {
        Size source;
        Rect picture;
        Size factors;
    };
    const Case cases[] = {
        {{320, 200}, {0, 0, 960, 720}, {3, 3}},     // 720 / 200 = 3.6
        {{320, 200}, {0, 0, 1440, 1080}, {4, 5}},   // 1440 / 320 = 4.5, 1080 / 200 = 5.4
        {{320, 200}, {0, 0, 640, 480}, {2, 2}},
        {{640, 400}, {0, 0, 960, 720}, {1, 1}},
        {{640, 400}, {0, 0, 320, 240}, {1, 1}},     // smaller than the picture: no prescale
    };
    for (const Case& c : cases) EXPECT_EQ(prescaleFactors(c.source, c.picture), c.factors);
}

}  // namespace
}  // namespace media
