#pragma once
// The free-fall tower: the gondola rides up and down the mast on a sine, 14 ± 14.1 units high.
#include "game/rides/Ride.h"

namespace game {

class RideFreefall : public Ride {
 public:
  static void reflect(ClassBuilder<RideFreefall>& b);

 protected:
  void findParts() override;
  void begin() override { step(deltaTime()); }
  void step(float dt) override;

 private:
  Ref<SceneObject> gondel;
  float sin = 0.0f;
};

}  // namespace game
