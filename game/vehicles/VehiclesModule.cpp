#include "game/vehicles/VehiclesModule.h"

#include "engine/core/Runtime.h"

namespace game {

void installVehicles(eng::Runtime& runtime) { (void)runtime; }

}  // namespace game
