/*
 * Draws the pause dimming, a volume banner and a message banner with a built-in 8x8 bitmap font
 * made of SDL filled rectangles. It also tracks when a redraw is needed. The show and set calls
 * record state and deadlines and set drawnDirty_. draw clears that flag and records which timed
 * parts were visible, so changed can compare those records with the clock, and nextChange gives
 * the earliest deadline among the parts still shown.
 */
#include "media/sdl/overlay.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "media/sdl/settings.h"
#include "media/text/cp437.h"
#include "media/text/glyphs.h"

namespace media::sdl {

namespace {

constexpr auto VolumeShownFor = std::chrono::milliseconds(1500);
constexpr auto MessageShownFor = std::chrono::seconds(3);
// An alpha of 160 out of 255 covers the picture with about 63 percent black.
constexpr Uint8 DimAlpha = 160;

// Pixels of the 8x8 font at `scale`, `text` in code page 437.
void drawText(SDL_Renderer* renderer, std::string_view text, int x, int y, int scale) {
    std::vector<SDL_Rect> dots;
    for (const char c : text) {
        // Each glyph row is one byte, and its most significant bit is the leftmost column.
        const std::uint8_t* rows = glyph8x8(static_cast<std::uint8_t>(c));
        for (int row = 0; row < 8; ++row) {
            for (int column = 0; column < 8; ++column) {
                // Each set bit becomes a scale-by-scale square; all the squares are gathered for a
                // single SDL_RenderFillRects call.
                if ((rows[row] & (0x80 >> column)) != 0) dots.push_back({x + column * scale, y + row * scale, scale, scale});
            }
        }
        x += 8 * scale;
    }
    SDL_RenderFillRects(renderer, dots.data(), static_cast<int>(dots.size()));
}

// Counts bytes, which matches text held as one code page byte per character.
int textWidth(std::string_view text, int scale) { return static_cast<int>(text.size()) * 8 * scale; }

// A strip along the picture's top or bottom with one line of text on it,
// smaller where the line (a live run's address) would not fit.
void drawBanner(SDL_Renderer* renderer, Rect picture, std::string_view text, int scale, bool top) {
    while (scale > 1 && textWidth(text, scale) + 8 * scale > picture.width) --scale;
    const int margin = 4 * scale;
    // Example: a 30-character line on a 640-wide picture at scale 3 needs 720 + 24 pixels, so the
    // scale drops to 2 (480 + 16); the margin is then 8 and the box is 496 wide.
    const int width = std::min(picture.width, textWidth(text, scale) + 2 * margin);
    const int height = 8 * scale + 2 * margin;
    // Centred horizontally; a top banner sits one margin below the top edge, a bottom banner one
    // margin above the bottom edge.
    const SDL_Rect box{picture.x + (picture.width - width) / 2,
                       top ? picture.y + margin : picture.y + picture.height - height - margin, width, height};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, DimAlpha);
    SDL_RenderFillRect(renderer, &box);
    SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
    drawText(renderer, text, box.x + margin, box.y + margin, scale);
}

// "VOLUME" and a bar of ten steps, or "VOLUME MUTE".
std::string volumeText(int volume, bool mute) {
    if (mute) return "VOLUME  MUTE";
    std::string bar = "VOLUME ";
    // Volume 3 gives three full blocks and MaxVolume - 3 light ones.
    for (int step = 1; step <= MaxVolume; ++step) bar += step <= volume ? '\xDB' : '\xB0';  // full and light blocks
    return bar;
}

}  // namespace

void Overlay::setPaused(bool paused) {
    // Only a real change of the pause state asks for a redraw.
    if (paused != paused_) drawnDirty_ = true;
    paused_ = paused;
}

void Overlay::showVolume(int volume, bool mute, Clock::time_point now) {
    volume_ = volume;
    mute_ = mute;
    volumeUntil_ = now + VolumeShownFor;
    drawnDirty_ = true;
}

void Overlay::showMessage(std::string text, Clock::time_point now) {
    // Converted once here, so drawing can look up one glyph per byte.
    message_ = utf8ToCp437(text);
    messageUntil_ = now + MessageShownFor;
    drawnDirty_ = true;
}

bool Overlay::changed(Clock::time_point now) const {
    // True when a timed part has crossed its deadline since the last draw, for example the volume
    // banner drawn earlier and now past volumeUntil_, so that it gets erased.
    return drawnDirty_ || volumeShown_ != (now < volumeUntil_) || messageShown_ != (now < messageUntil_);
}

Overlay::Clock::time_point Overlay::nextChange() const {
    Clock::time_point next = Clock::time_point::max();
    // Only parts visible at the last draw count; a part not yet drawn is already covered by
    // drawnDirty_.
    if (volumeShown_) next = std::min(next, volumeUntil_);
    if (messageShown_) next = std::min(next, messageUntil_);
    return next;
}

bool Overlay::draw(SDL_Renderer* renderer, Rect picture, Clock::time_point now) {
    // The state is recorded before the early returns, so changed stays false after a call that
    // drew nothing, such as one with an empty picture.
    drawnDirty_ = false;
    volumeShown_ = now < volumeUntil_;
    messageShown_ = now < messageUntil_;
    if (picture.width <= 0 || picture.height <= 0 || renderer == nullptr) return false;
    if (!paused_ && !volumeShown_ && !messageShown_) return false;
    // Text at the size of the game's own text lines, or smaller.
    const int scale = std::max(1, picture.height / 240);
    // Example: a 720-pixel-high picture gives scale 3, and anything under 480 gives 1. Blending is
    // turned on so the alpha dims the picture.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    if (paused_) {
        const SDL_Rect all{picture.x, picture.y, picture.width, picture.height};
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, DimAlpha);
        SDL_RenderFillRect(renderer, &all);
        const std::string_view text = "PAUSE";
        SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
        drawText(renderer, text, picture.x + (picture.width - textWidth(text, scale)) / 2,
                 picture.y + (picture.height - 8 * scale) / 2, scale);
    }
    if (volumeShown_) drawBanner(renderer, picture, volumeText(volume_, mute_), scale, true);
    if (messageShown_) drawBanner(renderer, picture, message_, scale, false);
    // Blending is turned off again, so later copies from this renderer are not blended.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    return true;
}

}  // namespace media::sdl
