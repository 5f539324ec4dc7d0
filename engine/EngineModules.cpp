/*
 * Sets up the engine on a runtime by calling each module's installer in turn, from input first to
 * ads last.
 */
#include "engine/EngineModules.h"

#include "engine/ads/AdsModule.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputModule.h"
#include "engine/kits/KitsModule.h"
#include "engine/app/MediaModule.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/ui/UiModule.h"

namespace eng {

void installEngine(Runtime& runtime) {
  installInput(runtime);
  installPhysics(runtime);
  installMedia(runtime);
  installUi(runtime);
  installKits(runtime);
  installAds(runtime);
}

}  // namespace eng
