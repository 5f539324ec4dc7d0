#include "game/camera/CameraModule.h"

#include "engine/core/Runtime.h"
#include "game/camera/CharacterFootsteps.h"

namespace game {

void installCamera(eng::Runtime& runtime) {
  runtime.registry().add<CharacterFootsteps, eng::ThirdPersonController>("CharacterFootsteps");
}

}  // namespace game
