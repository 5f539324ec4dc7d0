#pragma once
// The swing boat: the boat arm swings 80 degrees either side of upright.
#include "game/rides/Ride.h"

namespace game {

class RideSchiffschaukel : public Ride {
 public:
  static void reflect(ClassBuilder<RideSchiffschaukel>& b);

 protected:
  void findParts() override;

  void step(float dt) override;

 private:
  Ref<SceneObject> gondelarm;
  float gondelarm_sin = 0.0f;
};

}  // namespace game
