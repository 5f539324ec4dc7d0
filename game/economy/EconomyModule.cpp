/*
 * Registers the wallet and store components with the runtime's registry, each under its own class
 * name.
 */
#include "game/economy/EconomyModule.h"

#include "engine/core/Runtime.h"
#include "game/economy/Point.h"
#include "game/economy/StoreSystem.h"

namespace game {

void installEconomy(eng::Runtime& runtime) {
  runtime.registry().add<Point>("Point");
  runtime.registry().add<StoreSystem>("StoreSystem");
}

}  // namespace game
