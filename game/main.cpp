#include "game/game.h"
#include "media/sdl/desktop.h"

int main(int argc, char** argv) { return media::runDesktop(&game::startUp, argc, argv); }
