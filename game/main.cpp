#include "game/game.h"
#include "media/desktop.h"

int main() { return media::runDesktop(&game::startUp); }
