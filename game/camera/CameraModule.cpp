/*
 * Adds the camera and character component types to the runtime's registry, each under a string
 * equal to its class name. Two of them also name an engine class as a second type argument.
 */
#include "game/camera/CameraModule.h"

#include "engine/core/Runtime.h"
#include "game/camera/CharacterFootsteps.h"
#include "game/camera/FlipScaleMesh.h"
#include "game/camera/OrbitTouchAxes.h"
#include "game/camera/OrbitTouchTurn.h"
#include "game/camera/PlayerController.h"
#include "game/camera/RandomPosition.h"
#include "game/camera/RootMotionOff.h"
#include "game/camera/Rotateobject.h"

namespace game {

void installCamera(eng::Runtime& runtime) {
  // The second argument is the class CharacterFootsteps derives from, whose onStart and
  // ProgressStepCycle it overrides.
  runtime.registry().add<CharacterFootsteps, eng::ThirdPersonController>("CharacterFootsteps");
  runtime.registry().add<OrbitTouchAxes>("OrbitTouchAxes");
  runtime.registry().add<OrbitTouchTurn>("OrbitTouchTurn");
  runtime.registry().add<PlayerController>("PlayerController");
  runtime.registry().add<FlipScaleMesh>("FlipScaleMesh");
  runtime.registry().add<Rotateobject>("Rotateobject");
  runtime.registry().add<RandomPosition>("RandomPosition");
  runtime.registry().add<RootMotionOff, eng::StateHook>("RootMotionOff");
}

}  // namespace game
