#pragma once
// The bumper cars: the car floor's centre turns slowly.
#include "game/rides/Ride.h"

namespace game {

class RideAutoscooter : public Ride {
 public:
  static void reflect(ClassBuilder<RideAutoscooter>& b);

 protected:
  void findParts() override;

  void step(float dt) override;

 private:
  Ref<SceneObject> wagen;
  float wagen_rot = 0.0f;
};

}  // namespace game
