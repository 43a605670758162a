// The window tests' eyes: a capture of a window that another program resizes
// or destroys meanwhile must give a whole picture or nothing, never end the
// test program (which would leave its X server and game running).
#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <thread>

#include "virtual_display.h"
#include "x11_client.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>

namespace desktop_test {
namespace {

TEST(X11ClientCapture, GivesWholePicturesOfAWindowThatChangesSizeAndNothingOnceItIsGone) {
    const VirtualDisplay display("800x600x24");
    ASSERT_TRUE(display.ready()) << "Xvfb did not start";
    X11Client looker(display.name());
    ASSERT_TRUE(looker.connected());

    // The window belongs to another connection, as the game's does.
    Display* owner = XOpenDisplay(display.name().c_str());
    ASSERT_NE(owner, nullptr);
    const Window window = XCreateSimpleWindow(owner, DefaultRootWindow(owner), 0, 0, 100, 100, 0, 0, 0xFF0000);
    XMapWindow(owner, window);
    XSync(owner, False);

    {
        // Another program flips the window between two sizes, letting each
        // settle for a moment, as a window does when it is resized or made
        // fullscreen.
        const std::jthread resizer([&](const std::stop_token& stop) {
            for (unsigned size = 100; !stop.stop_requested(); size = size == 100 ? 700 : 100) {
                XResizeWindow(owner, window, size, size * 3 / 4);
                XSync(owner, False);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
        });
        for (int i = 0; i < 200; ++i) {
            const std::optional<Capture> shot = looker.capture(window);
            ASSERT_TRUE(shot.has_value()) << "capture " << i;
            EXPECT_EQ(shot->rgb.size(), 3u * shot->width * shot->height);
        }
    }

    XDestroyWindow(owner, window);
    XSync(owner, False);
    EXPECT_FALSE(looker.capture(window).has_value());
    XCloseDisplay(owner);
}

}  // namespace
}  // namespace desktop_test
