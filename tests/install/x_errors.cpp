/*
 * Installs an Xlib error handler that returns 0, so protocol errors are ignored instead of ending
 * the program.
 */
#include "x_errors.h"

#include <X11/Xlib.h>

void ignoreXErrors() {
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}
