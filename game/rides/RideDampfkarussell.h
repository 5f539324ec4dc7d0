#pragma once
// The steam carousel: its turntable turns.
#include "game/rides/Ride.h"

namespace game {

class RideDampfkarussell : public Ride {
 public:
  static void reflect(ClassBuilder<RideDampfkarussell>& b);

 protected:
  void findParts() override;

  void step(float dt) override;

 private:
  Ref<SceneObject> teller;
  float teller_rot = 0.0f;
};

}  // namespace game
