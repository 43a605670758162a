// A small X11 client for looking at a real window from outside: find it by
// title, read its pixels, resize it, and ask it to close as a window
// manager's close button would. An X error, such as looking at a window that
// has just closed, fails only the call that caused it, instead of ending the
// program as Xlib's default handler would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace desktop_test {

struct Capture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // row by row

    std::uint32_t at(int x, int y) const {
        const std::size_t i = 3 * (static_cast<std::size_t>(y) * width + x);
        return std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
    }
};

class X11Client {
public:
    explicit X11Client(const std::string& display);
    ~X11Client();
    X11Client(const X11Client&) = delete;
    X11Client& operator=(const X11Client&) = delete;

    bool connected() const { return display_ != nullptr; }

    // The first viewable top-level window with this title.
    std::optional<unsigned long> findWindow(const std::string& title);
    // The window's pixels; tried again while the window is changing (a
    // resize or a remap under way), nothing when it is gone or never settles,
    // with a line on standard error saying why.
    std::optional<Capture> capture(unsigned long window);
    void resize(unsigned long window, int width, int height);
    // Takes the keyboard focus from every window, as switching to another
    // program would.
    void focusNothing();
    // Sends WM_DELETE_WINDOW, the window manager's close request.
    void requestClose(unsigned long window);

private:
    std::optional<Capture> captureOnce(unsigned long window);

    _XDisplay* display_ = nullptr;
};

// Writes a capture as a binary PPM, for looking at it.
bool writePpm(const Capture& capture, const std::string& path);

}  // namespace desktop_test
