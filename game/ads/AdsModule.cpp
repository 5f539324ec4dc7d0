/*
 * Adds the four ad component types to the runtime's registry, each under a string that repeats its
 * class name, so renaming a class alone leaves its registered name unchanged.
 */
#include "game/ads/AdsModule.h"

#include "engine/core/Runtime.h"
#include "game/ads/AdsMediator.h"
#include "game/ads/MyAdsCall.h"
#include "game/ads/RewardedAdUnit.h"
#include "game/ads/SaveSystem.h"

namespace game {

void installAds(eng::Runtime& runtime) {
  runtime.registry().add<AdsMediator>("AdsMediator");
  runtime.registry().add<SaveSystem>("SaveSystem");
  runtime.registry().add<MyAdsCall>("MyAdsCall");
  runtime.registry().add<RewardedAdUnit>("RewardedAdUnit");
}

}  // namespace game
