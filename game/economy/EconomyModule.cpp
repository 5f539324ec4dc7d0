#include "game/economy/EconomyModule.h"

#include "engine/core/Runtime.h"

namespace game {

void installEconomy(eng::Runtime& runtime) { (void)runtime; }

}  // namespace game
