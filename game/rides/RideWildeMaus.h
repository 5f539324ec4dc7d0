#pragma once
// The wild mouse coaster: each of its seven cars runs its own lead-in clip to its place on the
// track, then loops the common track clip for ever.
#include <array>
#include <string>

#include "engine/anim/ClipAnimation.h"
#include "game/rides/Ride.h"

namespace game {

class RideWildeMaus : public Ride {
 protected:
  void findParts() override;
  void begin() override;
  void step(float dt) override;

 private:
  static constexpr int kCars = 7;
  static constexpr const char* kTrackClip = "fahren_loop";

  std::array<Ref<SceneObject>, kCars> wagen;  // wagen_01 .. wagen_07
  std::array<Ref<eng::ClipAnimation>, kCars> wagen_anim;
  std::array<std::string, kCars> startClip_;  // "fahren_init1" .. "fahren_init7"
};

}  // namespace game
