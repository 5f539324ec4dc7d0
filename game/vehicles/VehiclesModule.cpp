/*
 * Registers the vehicle components with the runtime's registry, each under the name of its class.
 */
#include "game/vehicles/VehiclesModule.h"

#include "engine/core/Runtime.h"
#include "game/vehicles/AutoUdar.h"
#include "game/vehicles/CopVsCar.h"
#include "game/vehicles/FlyingCar.h"
#include "game/vehicles/Helicopter.h"
#include "game/vehicles/PursuitTarget.h"
#include "game/vehicles/Samalot.h"
#include "game/vehicles/UdarParticl.h"

namespace game {

void installVehicles(eng::Runtime& runtime) {
  auto& r = runtime.registry();
  r.add<Helicopter>("Helicopter");
  r.add<Samalot>("Samalot");
  r.add<FlyingCar>("FlyingCar");
  r.add<CopVsCar>("CopVsCar");
  r.add<PursuitTarget>("PursuitTarget");
  r.add<AutoUdar>("AutoUdar");
  // AutoUdar1 declares no reflect of its own, so its base is given as well, the class whose
  // reflect lists the fields.
  r.add<AutoUdar1, AutoUdar>("AutoUdar1");
  r.add<UdarParticl>("UdarParticl");
}

}  // namespace game
