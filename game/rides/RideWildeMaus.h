#pragma once
// The wild mouse coaster: each of its seven cars runs its own lead-in clip to its place on the
// track, then loops the common track clip for ever.
#include <array>
#include <string>
#include <vector>

#include "engine/anim/ClipAnimation.h"
#include "game/rides/Ride.h"

namespace game {

class RideWildeMaus : public Ride {
 public:
  static void reflect(ClassBuilder<RideWildeMaus>& b);

 protected:
  void findParts() override;
  void begin() override;
  void step(float dt) override;

 private:
  static constexpr int kCars = 7;
  static constexpr const char* kTrackClip = "fahren_loop";

  std::vector<Ref<SceneObject>> wagen = std::vector<Ref<SceneObject>>(kCars);  // wagen_01 .. wagen_07
  std::vector<Ref<eng::ClipAnimation>> wagen_anim = std::vector<Ref<eng::ClipAnimation>>(kCars);
  std::array<std::string, kCars> startClip_;  // "fahren_init1" .. "fahren_init7"
};

}  // namespace game
