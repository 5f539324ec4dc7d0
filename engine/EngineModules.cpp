/*
 * Sets up a runtime by running each engine module's installer on it in one fixed sequence, scenes
 * first and ads last; callers do this before they load a scene.
 */
#include "engine/EngineModules.h"

#include "engine/ads/AdsModule.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputModule.h"
#include "engine/kits/KitsModule.h"
#include "engine/nav/NavModule.h"
#include "engine/app/MediaModule.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/scene/SceneModule.h"
#include "engine/ui/UiModule.h"

namespace eng {

void installEngine(Runtime& runtime) {
  installScenes(runtime);
  installInput(runtime);
  installPhysics(runtime);
  installNavigation(runtime);
  installMedia(runtime);
  installUi(runtime);
  installKits(runtime);
  installAds(runtime);
}

}  // namespace eng
