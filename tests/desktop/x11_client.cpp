/*
 * Opens one Xlib connection per client and installs a handler that only records the last error
 * code, so each call that may fail syncs with the server and then reads lastXError instead of the
 * program ending. findWindow scans the root window's direct children, capture retries captureOnce,
 * which turns an XImage into packed RGB using the visual's channel masks, and writePpm saves such
 * a capture.
 */
#include "x11_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace desktop_test {

namespace {

// XFetchName returns 0 when the window has no name; any string it returns must be freed with
// XFree.
std::string windowTitle(Display* d, Window w) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) == 0 || name == nullptr) return {};
    std::string title(name);
    XFree(name);
    return title;
}

// Counts the zero bits below a channel mask, e.g. 0xFF0000 gives 16; a zero mask gives 0.
int channelShift(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// The code of the last X error, 0 for none. Xlib's own handler would end
// the program on the first error, and with it the test and its cleanup.
int lastXError = 0;

// Returning lets Xlib carry on; XSetErrorHandler sets one handler for the whole process.
int recordError(Display*, XErrorEvent* event) {
    lastXError = event->error_code;
    return 0;
}

std::string errorName(Display* d, int code) {
    char text[128] = {};
    XGetErrorText(d, code, text, sizeof text);
    return text;
}

}  // namespace

X11Client::X11Client(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    XSetErrorHandler(recordError);
}

X11Client::~X11Client() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

std::optional<unsigned long> X11Client::findWindow(const std::string& title) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // XQueryTree lists the root's direct children from the bottom of the stack up; the loop stops
    // at the first viewable one with a matching WM_NAME.
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) return {};
    std::optional<unsigned long> found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable && windowTitle(display_, children[i]) == title) {
            found = children[i];
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

std::optional<Capture> X11Client::capture(unsigned long window) {
    // A window that changes size or is remapped while it is read fails the
    // read (BadMatch); the next try sees it settled. A window that is gone
    // stays gone.
    constexpr int Tries = 10;
    std::string fault;
    for (int attempt = 1; attempt <= Tries; ++attempt) {
        // Syncing before clearing lastXError lets errors from earlier requests arrive first, so
        // they are not blamed on this try.
        XSync(display_, False);
        lastXError = 0;
        if (std::optional<Capture> c = captureOnce(window)) return c;
        // Waits for the server's answers to captureOnce's requests, so their errors are recorded
        // before lastXError is read.
        XSync(display_, False);
        fault = lastXError != 0 ? errorName(display_, lastXError) : "no image";
        if (lastXError == BadWindow || lastXError == BadDrawable) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::fprintf(stderr, "capture of window 0x%lx failed: %s\n", window, fault.c_str());
    return {};
}

std::optional<Capture> X11Client::captureOnce(unsigned long window) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, window, &attributes) == 0) return {};
    XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    struct ImageDeleter {
        void operator()(XImage* i) const { XDestroyImage(i); }
    };
    // Owned here so that the image is destroyed on every path out.
    const std::unique_ptr<XImage, ImageDeleter> owned(image);
    Capture c;
    c.width = image->width;
    c.height = image->height;
    c.rgb.resize(3 * static_cast<std::size_t>(c.width) * c.height);
    const int rs = channelShift(image->red_mask), gs = channelShift(image->green_mask),
              bs = channelShift(image->blue_mask);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            // XGetPixel copes with any depth and byte order; each channel is masked and shifted
            // down, so with red mask 0xFF0000 the pixel 0x123456 gives red 0x12.
            const unsigned long p = XGetPixel(image, x, y);
            std::uint8_t* out = &c.rgb[3 * (static_cast<std::size_t>(y) * c.width + x)];
            out[0] = static_cast<std::uint8_t>((p & image->red_mask) >> rs);
            out[1] = static_cast<std::uint8_t>((p & image->green_mask) >> gs);
            out[2] = static_cast<std::uint8_t>((p & image->blue_mask) >> bs);
        }
    }
    return c;
}

void X11Client::resize(unsigned long window, int width, int height) {
    XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // Flushing sends the request without waiting, so the new size may not be in place when this
    // returns.
    XFlush(display_);
}

void X11Client::focusNothing() {
    XSetInputFocus(display_, None, RevertToNone, CurrentTime);
    XSync(display_, False);
}

void X11Client::requestClose(unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask, XSendEvent delivers the event to the client that created the window.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
}

bool writePpm(const Capture& capture, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", capture.width, capture.height);
    const bool ok = std::fwrite(capture.rgb.data(), 1, capture.rgb.size(), f) == capture.rgb.size();
    // fclose can fail while writing out buffered bytes, so its result counts as well as the
    // short-write check.
    return std::fclose(f) == 0 && ok;
}

}  // namespace desktop_test
