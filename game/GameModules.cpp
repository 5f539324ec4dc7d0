/*
 * Installs the game's component classes module by module, and builds a complete runtime for
 * callers that need one of their own, with the engine installed first and the game on top of it.
 */
#include "game/GameModules.h"

#include "engine/EngineModules.h"
#include "engine/core/Runtime.h"
#include "game/economy/EconomyModule.h"
#include "game/ads/AdsModule.h"
#include "game/flow/FlowModule.h"
#include "game/story/StoryModule.h"
#include "game/camera/CameraModule.h"
#include "game/vehicles/VehiclesModule.h"
#include "game/ambience/AmbienceModule.h"
#include "game/rides/RidesModule.h"

namespace game {

void installGame(eng::Runtime& runtime) {
  installEconomy(runtime);
  installAds(runtime);
  installFlow(runtime);
  installStory(runtime);
  installCamera(runtime);
  installVehicles(runtime);
  installAmbience(runtime);
  installRides(runtime);
}

std::unique_ptr<eng::Runtime> freshRuntime(const std::filesystem::path& dataDir) {
  eng::RuntimeConfig config;
  config.dataDir = dataDir;
  config.echoLog = false;
  // The config is complete by now because the runtime takes it in its constructor.
  auto rt = std::make_unique<eng::Runtime>(config);
  eng::installEngine(*rt);
  installGame(*rt);
  return rt;
}

}  // namespace game
