#include "media/screen/flood_fill.h"

#include <mutex>
#include <string>
#include <vector>

#include "media/media.h"
#include "media/screen/screen_state.h"
#include "media/time/clock.h"
#include "media/time/pacing_costs.h"

namespace media {

namespace {

// A painted run (row, left end, length) to be carried on into the row above
// or below it.
struct Entry {
    int row = 0, left = 0, length = 0;
    bool up = false;
};

class Filler {
public:
    Filler(Canvas& canvas, std::uint8_t paint, std::uint8_t border, std::size_t capacity)
        : canvas_(canvas), paint_(paint), border_(border), queue_(capacity) {}

    FillResult run(int x, int y) {
        if (!Canvas::onScreen(x, y) || isBorder(x, y)) return result_;
        bool changed = false;
        const int right = paintRight(x, y, changed);
        const int left = paintLeft(x - 1, y, changed);
        // The seed run spreads both ways whether or not it changed.
        const Entry seed{y, left, right - left + 1, false};
        if (!push(seed)) return result_;
        handle(Entry{seed.row, seed.left, seed.length, true});
        while (!result_.overflow && count_ > 0) handle(pop());
        return result_;
    }

private:
    bool isBorder(int x, int y) {
        ++result_.pixelsRead;
        return canvas_.at(x, y) == border_;
    }

    void paintPixel(int x, int y, bool& changed) {
        if (canvas_.at(x, y) != paint_) changed = true;
        canvas_.put(x, y, paint_);
        ++result_.pixelsWritten;
    }

    // Paints from x to the right up to a border pixel or the edge; returns
    // the last pixel painted (x - 1 when x itself is a border).
    int paintRight(int x, int y, bool& changed) {
        while (x < ScreenWidth && !isBorder(x, y)) paintPixel(x++, y, changed);
        return x - 1;
    }

    // Paints from x to the left up to a border pixel or the edge; returns
    // the leftmost pixel painted (x + 1 when nothing was).
    int paintLeft(int x, int y, bool& changed) {
        while (x >= 0 && !isBorder(x, y)) paintPixel(x--, y, changed);
        return x + 1;
    }

    bool push(const Entry& entry) {
        if (count_ == queue_.size()) {
            result_.overflow = true;
            return false;
        }
        queue_[(head_ + count_) % queue_.size()] = entry;
        ++count_;
        return true;
    }

    Entry pop() {
        const Entry entry = queue_[head_];
        head_ = (head_ + 1) % queue_.size();
        --count_;
        return entry;
    }

    void handle(const Entry& entry) {
        const int row = entry.up ? entry.row - 1 : entry.row + 1;
        if (row < 0 || row >= ScreenHeight) return;
        const int end = entry.left + entry.length - 1;

        // The first run under the entry may reach out to the left of it.
        int x = entry.left;
        while (x <= end && isBorder(x, row)) ++x;
        if (x > end) return;
        bool leftChanged = false, rightChanged = false;
        int runEnd = paintRight(x, row, rightChanged);
        const int runLeft = paintLeft(x - 1, row, leftChanged);
        // Beyond the entry's left end the row it came from is unexplored;
        // the pixel just left of the entry is a border there.
        if (x - runLeft > 1 && leftChanged && !push(Entry{row, runLeft, x - runLeft, !entry.up})) return;
        if ((leftChanged || rightChanged) && !push(Entry{row, runLeft, runEnd - runLeft + 1, entry.up})) return;

        // Further runs under the entry start after a border pixel.
        while (runEnd < end) {
            x = runEnd + 1;
            while (x <= end && isBorder(x, row)) ++x;
            if (x > end) break;
            bool changed = false;
            runEnd = paintRight(x, row, changed);
            if (changed && !push(Entry{row, x, runEnd - x + 1, entry.up})) return;
        }
        // The same on the right: past end + 1 the row it came from is unexplored.
        if (runEnd > end + 1) push(Entry{row, end + 2, runEnd - end - 1, !entry.up});
    }

    Canvas& canvas_;
    const std::uint8_t paint_, border_;
    std::vector<Entry> queue_;  // a ring of fixed capacity
    std::size_t head_ = 0, count_ = 0;
    FillResult result_;
};

}  // namespace

FillResult fillRegion(Canvas& canvas, int x, int y, std::uint8_t paint, std::uint8_t border, std::size_t capacity) {
    return Filler(canvas, paint, border, capacity).run(x, y);
}

void floodFill(int x, int y, int paint, int border) {
    requireGraphics("floodFill");
    auto& screen = screenState();
    const auto px = static_cast<std::int16_t>(x), py = static_cast<std::int16_t>(y);
    FillResult result;
    {
        std::lock_guard lock(screen.mutex);
        result = fillRegion(screen.canvas, px, py, static_cast<std::uint8_t>(paint), static_cast<std::uint8_t>(border));
        screen.lastX = px;
        screen.lastY = py;
        ++screen.changes;
    }
    if (result.overflow) {
        fatalError("Out of memory", "floodFill(" + std::to_string(px) + ", " + std::to_string(py) + ", " +
                                        std::to_string(paint) + ", " + std::to_string(border) + "): its queue of " +
                                        std::to_string(FillQueueCapacity) + " runs is full");
    }
    clock::charge(costs::Call + result.pixelsRead * costs::PixelRead + result.pixelsWritten * costs::PixelWritten);
}

}  // namespace media
