// X errors in this program, such as capturing a window that has just closed
// (the farewell ends the game at its own moment), make the failing call give
// nothing instead of ending the program, as Xlib's default handler would.
#pragma once

namespace e2e_test {

void ignoreXErrors();

}  // namespace e2e_test
