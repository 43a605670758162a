// The drawing operations of the graphics Screen and the mode switches.
#include <string>

#include "media/media.h"
#include "media/screen/frame_store.h"
#include "media/screen/raster.h"
#include "media/screen/screen_state.h"
#include "media/time/clock.h"
#include "media/time/pacing_costs.h"

namespace media {

namespace {

// Coordinates are 16-bit signed values.
std::int16_t coordinate(int value) { return static_cast<std::int16_t>(value); }

// The cost of a drawing is one call plus PixelWritten for each pixel written; the callers compute
// it after leaving the lock.
void chargeDrawing(int pixelsWritten) { clock::charge(costs::Call + pixelsWritten * costs::PixelWritten); }

// The caller holds the screen mutex. This resets the cursor and puts the last point at (160, 100);
// the palette is left as it is.
void clearGraphics(ScreenState& screen) {
    screen.canvas.pixels.fill(0);
    screen.row = 1;
    screen.column = 1;
    screen.lastX = 160;
    screen.lastY = 100;
}

// Coordinates are cut to 16 bits, so x2 = 70000 is drawn as 4464. The last point becomes the end
// point even when clipping leaves it off the screen, and lineTo goes on from there.
void line(const char* operation, int x1, int y1, int x2, int y2, int colour) {
    requireGraphics(operation);
    auto& screen = screenState();
    int pixels = 0;
    {
        std::lock_guard lock(screen.mutex);
        const std::int16_t endX = coordinate(x2), endY = coordinate(y2);
        pixels = drawClippedLine(screen.canvas, {coordinate(x1), coordinate(y1), endX, endY},
                                 drawingColour(screen, colour));
        screen.lastX = endX;
        screen.lastY = endY;
        ++screen.changes;
    }
    chargeDrawing(pixels);
}

void pixel(std::int16_t x, std::int16_t y, int colour) {
    requireGraphics("setPixel");
    auto& screen = screenState();
    {
        std::lock_guard lock(screen.mutex);
        // An off-screen pixel changes nothing on the canvas, but it still moves the last point,
        // counts as a change and is charged as one pixel.
        if (Canvas::onScreen(x, y)) screen.canvas.put(x, y, drawingColour(screen, colour));
        screen.lastX = x;
        screen.lastY = y;
        ++screen.changes;
    }
    chargeDrawing(1);
}

void frame(int k, std::int16_t x, std::int16_t y) {
    requireGraphics("putFrame");
    // Built only for a report, so that the game's many frames cost no text.
    auto where = [&](const std::string& cause) {
        return "putFrame(" + std::to_string(k) + ", " + std::to_string(x) + ", " + std::to_string(y) + "): " + cause;
    };
    if (k < 0 || k >= FrameCount) fatalError("Illegal function call", where("there is no frame " + std::to_string(k)));
    const auto bytes = frameStoreBytes().subspan(static_cast<std::size_t>(k) * FrameBytes);
    // The header stores the width in bits, little-endian, followed by the height. Header bytes
    // 0x40 0x01 give 320 bits, which is a width of 40 pixels.
    const int width = (bytes[0] | bytes[1] << 8) / 8;
    const int height = bytes[2] | bytes[3] << 8;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The pixel count is checked against all the store's bytes from frame k onwards, so a large
    // frame may take bytes of the frames after it.
    if (pixels > bytes.size() - 4) {
        fatalError("Illegal function call", where("a " + std::to_string(width) + "x" + std::to_string(height) +
                                                  " frame runs past the end of the frame store"));
    }
    // The frame must lie wholly on the screen: a frame 40 wide at x = 281 ends at 281 + 39 = 320,
    // which is ScreenWidth, so the call is fatal.
    if (x < 0 || y < 0 || x + width - 1 >= ScreenWidth || y + height - 1 >= ScreenHeight) {
        fatalError("Illegal function call", where("the " + std::to_string(width) + "x" + std::to_string(height) +
                                                  " frame does not lie wholly on the screen"));
    }
    auto& screen = screenState();
    {
        std::lock_guard lock(screen.mutex);
        // copyRow records each non-zero pixel in the flash record, so a frame drawn and erased
        // before the next snapshot still shows for one frame.
        for (int r = 0; r < height; ++r) screen.canvas.copyRow(y + r, x, bytes.data() + 4 + r * width, width);
        screen.lastX = x;
        screen.lastY = y;
        ++screen.changes;
    }
    chargeDrawing(static_cast<int>(pixels));
}

}  // namespace

void setGraphicsMode() {
    auto& screen = screenState();
    bool switched = false;
    {
        std::lock_guard lock(screen.mutex);
        // Switching shows an all-black Screen with the default colours; a
        // repeated call keeps the picture and the palette.
        switched = screen.mode != DisplayMode::Graphics;
        // Only a real switch charges for a whole screen's pixels; a repeated call charges just the
        // call.
        if (switched) {
            screen.mode = DisplayMode::Graphics;
            screen.palette = defaultPalette();
            clearGraphics(screen);
        }
        // Even a repeated call resets the cursor, the colour (15) and the last point.
        screen.row = 1;
        screen.column = 1;
        screen.colour = 15;
        screen.lastX = 160;
        screen.lastY = 100;
        ++screen.changes;
    }
    chargeDrawing(switched ? ScreenWidth * ScreenHeight : 0);
}

// Every call blanks all 25 rows and sets colour 7; the graphics canvas and the last point stay as
// they were.
void setTextMode() {
    auto& screen = screenState();
    {
        std::lock_guard lock(screen.mutex);
        screen.mode = DisplayMode::Text;
        screen.text.fill(TextCell{' ', 7});
        screen.row = 1;
        screen.column = 1;
        screen.colour = 7;
        ++screen.changes;
    }
    clock::charge(costs::Call);
}

void clearScreen() {
    auto& screen = screenState();
    int pixels = 0;
    {
        std::lock_guard lock(screen.mutex);
        if (screen.mode == DisplayMode::Graphics) {
            clearGraphics(screen);
            pixels = ScreenWidth * ScreenHeight;
        } else {
            // Rows 1..24 blank; row 25 stays.
            const auto blank = TextCell{' ', static_cast<std::uint8_t>(screen.colour)};
            std::fill(screen.text.begin(), screen.text.begin() + TextColumns * (TextRows - 1), blank);
            screen.row = 1;
            screen.column = 1;
        }
        ++screen.changes;
    }
    // In text mode pixels stays 0, so only the call is charged.
    chargeDrawing(pixels);
}

void drawLine(int x1, int y1, int x2, int y2, int colour) { line("drawLine", x1, y1, x2, y2, colour); }

void lineTo(int x2, int y2, int colour) {
    const auto& screen = screenState();
    // lastX and lastY are read without the lock, since only this thread writes them.
    line("lineTo", screen.lastX, screen.lastY, x2, y2, colour);
}

void fillBox(int x1, int y1, int x2, int y2, int colour) {
    requireGraphics("fillBox");
    auto& screen = screenState();
    int pixels = 0;
    {
        std::lock_guard lock(screen.mutex);
        const std::int16_t endX = coordinate(x2), endY = coordinate(y2);
        // The last point is the unclamped (x2, y2), even when the box was clamped to the screen.
        pixels = fillClampedBox(screen.canvas, coordinate(x1), coordinate(y1), endX, endY, drawingColour(screen, colour));
        screen.lastX = endX;
        screen.lastY = endY;
        ++screen.changes;
    }
    chargeDrawing(pixels);
}

void setPixel(int x, int y, int colour) { pixel(coordinate(x), coordinate(y), colour); }

void setPixel(float x, float y, int colour) { pixel(roundCoordinate(x), roundCoordinate(y), colour); }

int getPixel(int x, int y) {
    requireGraphics("getPixel");
    const std::int16_t px = coordinate(x), py = coordinate(y);
    // Only this thread writes the Screen, so reading needs no lock.
    const int colour = Canvas::onScreen(px, py) ? screenState().canvas.at(px, py) : -1;
    clock::charge(costs::Call + costs::PixelRead);
    return colour;
}

void putFrame(int k, int x, int y) { frame(k, coordinate(x), coordinate(y)); }

void putFrame(int k, float x, float y) { frame(k, roundCoordinate(x), roundCoordinate(y)); }

// value packs the colour as 0x00BBGGRR with each component 0..63, so 0x3F0000 is full blue. A
// value of -1 leaves the entry as it was but still costs a call.
void setPaletteEntry(int attribute, std::int32_t value) {
    requireGraphics("setPaletteEntry");
    const std::string call = "setPaletteEntry(" + std::to_string(attribute) + ", " + std::to_string(value) + ")";
    if (attribute < 0 || attribute > 255) fatalError("Illegal function call", call + ": no such palette entry");
    if (value != -1) {
        // This rejects any component above 63 and any bit in the top byte: 0x40 (red 64) is fatal.
        if ((value & ~0x3F3F3F) != 0) {
            fatalError("Illegal function call", call + ": a colour component is outside 0..63");
        }
        auto& screen = screenState();
        std::lock_guard lock(screen.mutex);
        screen.palette[static_cast<std::size_t>(attribute)] = {static_cast<std::uint8_t>(value & 0x3F),
                                                               static_cast<std::uint8_t>((value >> 8) & 0x3F),
                                                               static_cast<std::uint8_t>((value >> 16) & 0x3F)};
        ++screen.changes;
    }
    clock::charge(costs::Call);
}

void resetPalette() {
    requireGraphics("resetPalette");
    auto& screen = screenState();
    {
        std::lock_guard lock(screen.mutex);
        // Only the palette is restored; the pixels keep their indices and take the default colours
        // on the next snapshot.
        screen.palette = defaultPalette();
        ++screen.changes;
    }
    clock::charge(costs::Call);
}

}  // namespace media
