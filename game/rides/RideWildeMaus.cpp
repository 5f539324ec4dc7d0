/*
 * Caches each car's animation and lead-in clip name at lookup; begin starts the lead-ins, and step
 * hands each car over to the track clip.
 */
#include "game/rides/RideWildeMaus.h"

#include <fmt/format.h>

namespace game {

void RideWildeMaus::findParts() {
  for (int k = 0; k < kCars; ++k) {
    wagen[k] = part(fmt::format("wilde_maus_wagen{}", k + 1));
    wagen_anim[k] = partComponent<eng::ClipAnimation>(wagen[k], "ClipAnimation");
    startClip_[k] = fmt::format("fahren_init{}", k + 1);
  }
}

void RideWildeMaus::begin() {
  for (int k = 0; k < kCars; ++k) wagen_anim[k]->play(startClip_[k]);
}

void RideWildeMaus::step(float) {
  for (int k = 0; k < kCars; ++k) {
    auto& anim = *wagen_anim[k];
    // The lead-in is tested too, or the track clip would cut it off on the first step.
    if (!anim.isPlaying(startClip_[k]) && !anim.isPlaying(kTrackClip)) anim.play(kTrackClip);
  }
}

void RideWildeMaus::reflect(ClassBuilder<RideWildeMaus>& b) {
  // All of it is the ride's own: scene data gives only the model.
  b.state("wagen", &RideWildeMaus::wagen)
      .state("wagen_anim", &RideWildeMaus::wagen_anim);
}

}  // namespace game
