#include "engine/ads/AdsModule.h"

#include "engine/core/Runtime.h"

namespace eng {

void installAds(Runtime& runtime) { (void)runtime; }

}  // namespace eng
