/*
 * Keeps the last picture and marks the rows that differed from it; callers read the marked rows as
 * runs and unmark them with clear().
 */
#include "media/screen/changed_rows.h"

#include <algorithm>

namespace media {

void ChangedRows::take(std::span<const Argb> pixels, Size size) {
    // A new size, including the first picture, replaces the copy whole and marks every row.
    if (size != size_) {
        size_ = size;
        pixels_.assign(pixels.begin(), pixels.end());
        markAll();
        return;
    }
    const auto width = static_cast<std::size_t>(size.width);
    for (int y = 0; y < size.height; ++y) {
        const auto row = pixels.subspan(y * width, width);
        const auto mine = pixels_.begin() + static_cast<std::ptrdiff_t>(y * width);
        // Rows that are equal leave their mark as it was; take() only ever adds marks.
        if (!std::equal(row.begin(), row.end(), mine)) {
            std::copy(row.begin(), row.end(), mine);
            marked_[static_cast<std::size_t>(y)] = true;
        }
    }
}

std::vector<RowRange> ChangedRows::runs(int gap) const {
    std::vector<RowRange> runs;
    for (int row = 0; row < size_.height; ++row) {
        if (!marked_[static_cast<std::size_t>(row)]) continue;
        // With gap 3 and rows 2 and 4 marked, 4 - 3 = 1 < 3, so the two join into {2, 5}. With
        // rows 2 and 6 marked, 6 - 3 = 3 is not less than 3, so they stay two runs.
        if (!runs.empty() && row - runs.back().end < gap) {
            runs.back().end = row + 1;
        } else {
            runs.push_back({row, row + 1});
        }
    }
    return runs;
}

}  // namespace media
