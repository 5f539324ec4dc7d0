#pragma once
// The flying circus: two arms turning against each other about z, the gondola spinning at the end.
#include "game/rides/Ride.h"

namespace game {

class RideFlyingCircus : public Ride {
 public:
  static void reflect(ClassBuilder<RideFlyingCircus>& b);

 protected:
  void findParts() override;

  void step(float dt) override;

 private:
  Ref<SceneObject> arm1;
  Ref<SceneObject> arm2;
  Ref<SceneObject> gondel;
  float arm1_rot = 0.0f;
  float arm2_rot = 0.0f;
  float gondel_rot = 0.0f;
};

}  // namespace game
