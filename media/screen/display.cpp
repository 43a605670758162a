/*
 * Copies the screen state for a backend under the screen mutex and reports its change counter.
 */
#include "media/screen/display.h"

#include <mutex>

#include "media/screen/screen_state.h"

namespace media {

void takeSnapshot(DisplaySnapshot& out) {
    auto& screen = screenState();
    std::lock_guard lock(screen.mutex);
    out.mode = screen.mode;
    out.pixels = screen.canvas.pixels;
    out.flash = screen.canvas.flash;
    out.palette = screen.palette;
    out.text = screen.text;
    out.changes = screen.changes;
    // The flash record is cleared under the same lock as the copy, so each non-zero write appears
    // in exactly one snapshot's flash.
    screen.canvas.flash.fill(0);
}

std::uint64_t displayChanges() {
    auto& screen = screenState();
    std::lock_guard lock(screen.mutex);
    return screen.changes;
}

}  // namespace media
