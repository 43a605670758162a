// The opening: the label fading in and out through the grey ramp while the
// sprite banks load, the one read of skipKey, then the title with its
// starburst, logo, tune and flashing rays.
#include <cstdint>
#include <string_view>

#include "game/game.h"
#include "game/state.h"
#include "media/media.h"
#include "screens/artwork.h"
#include "screens/screens.h"
#include "screens/tunes.h"

namespace screens {

namespace {

constexpr int GreyBlack = 16;  // first entry of the default palette's grey ramp
constexpr int GreyWhite = 31;  // its last

constexpr std::int32_t FlashCyan = 0 + 256 * 63 + 65536 * 63;
constexpr std::int32_t FlashRed = 63;

void printLabel(int colour) {
    media::setColour(colour);
    media::locate(10, 14);
    media::printText("M I R A N O S");
    media::locate(13, 16);
    media::printText("PRESENTS");
}

void intro() {
    for (int c = GreyBlack; c <= GreyWhite; ++c) {
        printLabel(c);
        media::delayLoop(100);
    }
    media::loadMemoryImage("expld.grh", media::frameStoreFrom(19));
    media::loadMemoryImage("alien.grh", media::frameStoreFrom(10));
    // Ends in black: the texts stay on the screen, invisible.
    for (int c = GreyWhite - 1; c >= GreyBlack; --c) {
        printLabel(c);
        media::delayLoop(200);
    }
    game::skipKey = media::pollKey();
    media::loadMemoryImage("ship.grh", media::frameStoreFrom(0));
}

// Plays the title tune with a poll before each string; false when a key cut
// it short (the key is dropped).
bool playTitleTuneUntilKey() {
    for (std::string_view music : TitleTune) {
        if (!media::pollKey().empty()) return false;
        media::playMusic(music);
    }
    return true;
}

// Flashes the starburst between cyan and red until a key comes.
void flashUntilKey() {
    for (;;) {
        if (!media::pollKey().empty()) {
            media::resetPalette();
            return;
        }
        media::setPaletteEntry(StarburstColour, FlashCyan);
        media::delayLoop(1200);
        media::setPaletteEntry(StarburstColour, FlashRed);
        media::delayLoop(1200);
    }
}

void title() {
    game::scatterStars(160);
    drawStarburst();
    drawTitleLogo();
    if (playTitleTuneUntilKey()) flashUntilKey();
}

}  // namespace

void introAndTitle() {
    intro();
    title();
}

}  // namespace screens
