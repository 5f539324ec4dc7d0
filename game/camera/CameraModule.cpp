#include "game/camera/CameraModule.h"

#include "engine/core/Runtime.h"

namespace game {

void installCamera(eng::Runtime& runtime) { (void)runtime; }

}  // namespace game
