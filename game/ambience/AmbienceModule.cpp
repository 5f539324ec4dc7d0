#include "game/ambience/AmbienceModule.h"

#include "engine/core/Runtime.h"

namespace game {

void installAmbience(eng::Runtime& runtime) { (void)runtime; }

}  // namespace game
