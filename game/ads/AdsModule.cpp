#include "game/ads/AdsModule.h"

#include "engine/core/Runtime.h"

namespace game {

void installAds(eng::Runtime& runtime) { (void)runtime; }

}  // namespace game
