#include "game/rides/RidesModule.h"

#include "engine/core/Runtime.h"

namespace game {

void installRides(eng::Runtime& runtime) { (void)runtime; }

}  // namespace game
