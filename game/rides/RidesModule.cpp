/*
 * Registers the ride components and the light animator with the runtime's registry, each under a
 * string equal to its class name. The strings are separate from the C++ names, so renaming a class
 * leaves its registered name as it was.
 */
#include "game/rides/RidesModule.h"

#include "engine/core/Runtime.h"
#include "game/rides/LightAnimator.h"
#include "game/rides/RideAutoscooter.h"
#include "game/rides/RideBooster.h"
#include "game/rides/RideBreakdancer.h"
#include "game/rides/RideCondor.h"
#include "game/rides/RideDampfkarussell.h"
#include "game/rides/RideFlyaway.h"
#include "game/rides/RideFlyingCircus.h"
#include "game/rides/RideFreefall.h"
#include "game/rides/RideFrisbee.h"
#include "game/rides/RideOctopus.h"
#include "game/rides/RideRiesenrad.h"
#include "game/rides/RideSchiffschaukel.h"
#include "game/rides/RideTakeoff.h"
#include "game/rides/RideTopscan.h"
#include "game/rides/RideTopspin.h"
#include "game/rides/RideWildeMaus.h"

namespace game {

void installRides(eng::Runtime& runtime) {
  auto& r = runtime.registry();
  r.add<RideBooster>("RideBooster");
  // The second type is the base class. RideBreakdancer has no reflect of its own, and the one it
  // inherits takes a ClassBuilder<RideBooster>.
  r.add<RideBreakdancer, RideBooster>("RideBreakdancer");
  r.add<RideAutoscooter>("RideAutoscooter");
  r.add<RideDampfkarussell>("RideDampfkarussell");
  r.add<RideFlyingCircus>("RideFlyingCircus");
  r.add<RideRiesenrad>("RideRiesenrad");
  r.add<RideFreefall>("RideFreefall");
  r.add<RideSchiffschaukel>("RideSchiffschaukel");
  r.add<RideFrisbee>("RideFrisbee");
  r.add<RideOctopus>("RideOctopus");
  r.add<RideTopscan>("RideTopscan");
  r.add<RideWildeMaus>("RideWildeMaus");
  r.add<RideCondor>("RideCondor");
  r.add<RideFlyaway>("RideFlyaway");
  r.add<RideTakeoff>("RideTakeoff");
  r.add<RideTopspin>("RideTopspin");
  r.add<LightAnimator>("LightAnimator");
}

}  // namespace game
