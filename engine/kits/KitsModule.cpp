/*
 * Makes the kit components known to a runtime by adding them to its registry, each class under a
 * string equal to its own name. installKits is the single entry point and keeps no state: the
 * registry it fills is the one held by the runtime passed in.
 */
#include "engine/kits/KitsModule.h"

#include "engine/core/Runtime.h"
#include "engine/kits/Aircraft.h"
#include "engine/kits/AttachTo.h"
#include "engine/kits/ReachPrompt.h"
#include "engine/kits/FlyingCarController.h"
#include "engine/kits/FollowCamera.h"
#include "engine/kits/FallCatch.h"
#include "engine/kits/Helicopter.h"
#include "engine/kits/OrbitCameraRig.h"
#include "engine/kits/ThirdPersonController.h"
#include "engine/kits/Traffic.h"
#include "engine/kits/Vehicle.h"

namespace eng {

void installKits(Runtime& runtime) {
  Registry& r = runtime.registry();
  // The type and the string are independent: renaming a class leaves its registered name as it is
  // until the string is edited too.
  r.add<ThirdPersonController>("ThirdPersonController");
  r.add<ThirdPersonUserControl>("ThirdPersonUserControl");
  r.add<FallCatch>("FallCatch");
  r.add<Vehicle>("Vehicle");
  r.add<CarDrive>("CarDrive");
  r.add<FollowCamera>("FollowCamera");
  r.add<CarEntry>("CarEntry");
  r.add<ReachPrompt>("ReachPrompt");
  r.add<TrafficWaypoint>("TrafficWaypoint");
  r.add<TrafficController>("TrafficController");
  r.add<DistanceDespawn>("DistanceDespawn");
  r.add<OrbitCameraRig>("OrbitCameraRig");
  r.add<AeroplaneController>("AeroplaneController");
  r.add<AeroplaneUserControl4Axis>("AeroplaneUserControl4Axis");
  r.add<AeroplaneControlSurfaceAnimator>("AeroplaneControlSurfaceAnimator");
  r.add<AeroplaneAudio>("AeroplaneAudio");
  r.add<LandingGear>("LandingGear");
  r.add<HelicopterMovement>("HelicopterMovement");
  r.add<HelicopterRotor>("HelicopterRotor");
  r.add<AttachTo>("AttachTo");
  r.add<FlyingCarController>("FlyingCarController");
}

}  // namespace eng
