#pragma once
// The big wheel: the wheel turns about z while its 24 gondolas turn back by the same angle, so they
// hang level.
#include <vector>

#include "game/rides/Ride.h"

namespace game {

class RideRiesenrad : public Ride {
 public:
  static void reflect(ClassBuilder<RideRiesenrad>& b);

 protected:
  void findParts() override;
  void step(float dt) override;

 private:
  static constexpr int kGondolas = 24;

  Ref<SceneObject> rad_main;
  std::vector<Ref<SceneObject>> gondel = std::vector<Ref<SceneObject>>(kGondolas);
  std::vector<float> gondel_rotation = std::vector<float>(kGondolas);
  float rad_rotation = 0.0f;
};

}  // namespace game
