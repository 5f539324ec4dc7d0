#pragma once
// The frisbee: the arm swings like a pendulum while the gondola disc spins at its end.
#include "game/rides/Ride.h"

namespace game {

class RideFrisbee : public Ride {
 public:
  static void reflect(ClassBuilder<RideFrisbee>& b);

 protected:
  void findParts() override;
  void begin() override { step(deltaTime()); }
  void step(float dt) override;

 private:
  Ref<SceneObject> arm;
  Ref<SceneObject> gondel;
  float arm_rot = 0.0f;
  float arm_sin = 0.0f;
  float gondel_rot = 0.0f;
};

}  // namespace game
