/*
 * Installs an Xlib error handler that returns zero, so errors pass.
 */
#include "x_errors.h"

#include <X11/Xlib.h>

namespace e2e_test {

namespace {

int ignore(Display*, XErrorEvent*) { return 0; }

}  // namespace

void ignoreXErrors() { XSetErrorHandler(ignore); }

}  // namespace e2e_test
