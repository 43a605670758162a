// Placeholder until the game lands.
#include "game/game.h"

namespace game {
void startUp() {}
}  // namespace game
