#pragma once
// The condor: the lifting head waits at the foot of the mast, rises to the top, waits and comes down
// again, while its arm holder and the gondola rings at the arms' ends keep turning.
#include <vector>

#include "game/rides/Ride.h"

namespace game {

class RideCondor : public Ride {
 public:
  static void reflect(ClassBuilder<RideCondor>& b);

 protected:
  void findParts() override;
  void step(float dt) override;

 private:
  static constexpr LiftCycle kLift{.waitTime = 5, .speed = 2, .low = 3.45f, .high = 37.6f};

  Ref<SceneObject> hubwerk;
  Ref<SceneObject> arme;
  std::vector<Ref<SceneObject>> ring = std::vector<Ref<SceneObject>>(4);
  float hubwerk_ypos = 3.45f;
  float arm_rot = 0.0f;
  float ring_rot = 0.0f;
  int hubwerk_mode = 0;
  float hubwerk_timer = 0.0f;
};

}  // namespace game
