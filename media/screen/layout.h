// Where the picture goes in the window: the window's first size, the 4:3
// picture rectangle with its black bars, and the whole-number prescale that
// keeps pixels sharp before the last, smooth stretch.
#pragma once

namespace media {

struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

// Rows [first, end) of a picture.
struct RowRange {
    int first = 0, end = 0;
    bool operator==(const RowRange&) const = default;
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// The window opens at this multiple of 320x240: the largest that fits 80 %
// of the desktop, at least 2.
int initialWindowScale(Size desktop);

// The largest 4:3 rectangle centred in the output; the rest stays black.
Rect pictureRect(Size output);

// Whole-number scale factors per axis for the nearest-neighbour prescale of
// a `source` image shown in `picture`: as large as fits, at least 1.
Size prescaleFactors(Size source, Rect picture);

}  // namespace media
