#pragma once
// The take-off: the arm tilts from 6.59 up to 55 degrees and back on a timed cycle; the plate at its
// end turns and its four gondolas spin, neighbours in opposite senses.
#include <vector>

#include "game/rides/Ride.h"

namespace game {

class RideTakeoff : public Ride {
 public:
  static void reflect(ClassBuilder<RideTakeoff>& b);

 protected:
  void findParts() override;
  void begin() override { step(deltaTime()); }
  void step(float dt) override;

 private:
  static constexpr LiftCycle kTilt{.waitTime = 4, .speed = 4, .low = 6.59f, .high = 55};

  Ref<SceneObject> arm;
  Ref<SceneObject> teller;
  std::vector<Ref<SceneObject>> gondeln = std::vector<Ref<SceneObject>>(4);
  float arm_rot = 6.59f;
  float teller_rot = 0.0f;
  float gondel_rot = 0.0f;
  int arm_mode = 0;
  float arm_timer = 0.0f;
};

}  // namespace game
