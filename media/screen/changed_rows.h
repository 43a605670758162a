// The window's copy of the composed picture, and which of its rows changed
// since they were last drawn: a frame draws only those again.
#pragma once

#include <span>
#include <vector>

#include "media/screen/compose.h"
#include "media/screen/layout.h"

namespace media {

class ChangedRows {
public:
    // Takes a new picture of `size` pixels, row by row, marking the rows that
    // differ from the last one; a picture of another size marks every row.
    void take(std::span<const Argb> pixels, Size size);

    Size size() const { return size_; }
    std::span<const Argb> pixels() const { return pixels_; }

    // The runs of marked rows in order; runs less than `gap` rows apart are
    // joined into one, as one bigger piece of work costs less than two.
    std::vector<RowRange> runs(int gap) const;

    void markAll() { marked_.assign(static_cast<std::size_t>(size_.height), true); }
    // All rows are drawn.
    void clear() { marked_.assign(marked_.size(), false); }

private:
    Size size_;
    std::vector<Argb> pixels_;
    std::vector<bool> marked_;
};

}  // namespace media
