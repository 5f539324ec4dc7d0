#pragma once
// The flyaway: the arm tilts up to 75 degrees and back on a timed cycle; the plate at its end turns,
// and its 18 gondolas lean back against the arm's tilt.
#include <vector>

#include "game/rides/Ride.h"

namespace game {

class RideFlyaway : public Ride {
 public:
  static void reflect(ClassBuilder<RideFlyaway>& b);

 protected:
  void findParts() override;
  void step(float dt) override;

 private:
  static constexpr int kGondolas = 18;
  static constexpr LiftCycle kTilt{.waitTime = 5, .speed = 6, .low = 0.01f, .high = 75};

  Ref<SceneObject> arm;
  Ref<SceneObject> teller;
  std::vector<Ref<SceneObject>> gondeln = std::vector<Ref<SceneObject>>(kGondolas);
  float arm_rot = 0.0f;
  float teller_rot = 0.0f;
  float gondel_rot = 0.0f;
  int arm_mode = 0;
  float arm_timer = 0.0f;
};

}  // namespace game
