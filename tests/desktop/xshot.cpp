// Saves the window with the given title as a PPM: xshot DISPLAY TITLE FILE.
// For looking at the real window and for the measuring scripts.
#include <cstdio>

#include "x11_client.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: xshot DISPLAY TITLE FILE.ppm\n", stderr);
        return 2;
    }
    desktop_test::X11Client x(argv[1]);
    if (!x.connected()) return std::fputs("xshot: cannot open the display\n", stderr), 1;
    const auto window = x.findWindow(argv[2]);
    if (!window) return std::fputs("xshot: no such window\n", stderr), 1;
    const auto capture = x.capture(*window);
    if (!capture || !desktop_test::writePpm(*capture, argv[3])) return std::fputs("xshot: capture failed\n", stderr), 1;
    return 0;
}
