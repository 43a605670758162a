#include "game/game.h"
#include "media/sdl/desktop.h"

int main() { return media::runDesktop(&game::startUp); }
