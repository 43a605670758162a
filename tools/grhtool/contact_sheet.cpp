/*
 * Draws a picture of banks with one row per bank. Each row has a title, then each frame enlarged
 * `scale` times inside a one-pixel border and coloured with the default palette, then the frame's
 * number centred below. The sheet is as wide as the bank with the most frames, and never narrower
 * than one cell. Numbers count from each bank's firstFrame.
 */
#include "contact_sheet.h"

#include <algorithm>

#include "tiny_font.h"

namespace grh {
namespace {

constexpr Rgb8 Background{22, 24, 32};
constexpr Rgb8 Border{70, 74, 90};
constexpr Rgb8 TitleColour{200, 204, 220};
constexpr Rgb8 NumberColour{240, 220, 120};
constexpr int Margin = 16;
constexpr int Gap = 12;
constexpr int TextScale = 3;
constexpr int TitleHeight = GlyphHeight * TextScale + 8;
constexpr int NumberHeight = GlyphHeight * TextScale + 10;

}  // namespace

// A 10-frame bank is numbered from 0, a 9-frame bank from 10 and an 8-frame bank from 19 (10 + 9).
// Any other count starts at 0.
int firstFrameOfBank(std::size_t frameCount) {
    switch (frameCount) {
        case 10: return 0;
        case 9: return 10;
        case 8: return 19;
        default: return 0;
    }
}

RgbImage renderContactSheet(const std::vector<LabelledBank>& banks, int scale) {
    const int cell = FrameSide * scale;
    std::size_t mostFrames = 1;
    for (const LabelledBank& b : banks) mostFrames = std::max(mostFrames, b.bank.frames.size());
    const int rowHeight = TitleHeight + cell + NumberHeight + Gap;
    // No gap follows the last cell, so one Gap is subtracted. With scale 2 and 10 frames, cell is
    // 80 and the width is 32 + 10 × 92 − 12 = 940.
    const int width = 2 * Margin + static_cast<int>(mostFrames) * (cell + Gap) - Gap;
    const int height = 2 * Margin + static_cast<int>(banks.size()) * rowHeight - Gap;
    RgbImage sheet(width, height, Background);
    const Palette6& palette = defaultPalette();

    int top = Margin;
    for (const LabelledBank& b : banks) {
        drawTinyText(sheet, Margin, top, TextScale, b.title, TitleColour);
        const int frameTop = top + TitleHeight;
        for (std::size_t k = 0; k < b.bank.frames.size(); ++k) {
            const int left = Margin + static_cast<int>(k) * (cell + Gap);
            // i runs from −1 to cell so that the border lies just outside the cell, corners
            // included.
            for (int i = -1; i <= cell; ++i) {
                sheet.set(left + i, frameTop - 1, Border);
                sheet.set(left + i, frameTop + cell, Border);
                sheet.set(left - 1, frameTop + i, Border);
                sheet.set(left + cell, frameTop + i, Border);
            }
            const Frame& f = b.bank.frames[k];
            for (int y = 0; y < cell; ++y)
                for (int x = 0; x < cell; ++x)
                    sheet.set(left + x, frameTop + y, widen(palette[f[(y / scale) * FrameSide + x / scale]]));
            const std::string number = std::to_string(b.firstFrame + static_cast<int>(k));
            drawTinyText(sheet, left + (cell - tinyTextWidth(number, TextScale)) / 2, frameTop + cell + 6, TextScale,
                         number, NumberColour);
        }
        top += rowHeight;
    }
    return sheet;
}

}  // namespace grh
