// The browser backend's entry: starts `program` on its own thread and returns
// at once, leaving the page's main thread to the browser. The page shows the
// picture, passes the keyboard, pad and visibility on and feeds the speaker
// through the functions in browser_exports.cpp.
#pragma once

namespace media {

int runBrowser(void (*program)());

}  // namespace media
