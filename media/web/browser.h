// The browser backend's entry: runs `program` on the page's only thread,
// every wait of it a yield to the browser, and gives its exit status. The
// page shows the picture, passes the keyboard, pad and visibility on and
// feeds the speaker through the functions that browser.cpp exports.
#pragma once

namespace media {

int runBrowser(void (*program)());

}  // namespace media
