/*
 * Passes startUp to the browser runner under Emscripten, and otherwise to the desktop runner with
 * argv.
 */
#include "game/game.h"
#ifdef __EMSCRIPTEN__
#include "media/web/browser.h"
#else
#include "media/sdl/desktop.h"
#endif

#ifdef __EMSCRIPTEN__
int main() { return media::runBrowser(&game::startUp); }
#else
int main(int argc, char** argv) { return media::runDesktop(&game::startUp, argc, argv); }
#endif
