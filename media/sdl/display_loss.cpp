#include "media/sdl/display_loss.h"

#include <SDL.h>
#include <unistd.h>

#include <cstring>

namespace media::sdl {

namespace {

// Called by Xlib on a fatal error of the connection; it must not return.
int displayLost(void*) {
    static const char message[] = "oranger: the connection to the display was lost\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    _exit(1);
}

using IOErrorHandler = int (*)(void*);
using SetIOErrorHandler = IOErrorHandler (*)(IOErrorHandler);

}  // namespace

void stopCleanlyWhenTheDisplayGoes() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
    // The library SDL has loaded for its X11 video: the handler is one per
    // process, so it holds for SDL's connection as well.
    void* xlib = SDL_LoadObject("libX11.so.6");
    if (xlib == nullptr) return;
    if (auto set = reinterpret_cast<SetIOErrorHandler>(SDL_LoadFunction(xlib, "XSetIOErrorHandler"))) set(&displayLost);
    // Xlib stays loaded for the rest of the run; the reference is not given back.
}

}  // namespace media::sdl
