#include "game/GameModules.h"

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

}  // namespace game
