#include "game/rides/RideFlyingCircus.h"

namespace game {

void RideFlyingCircus::findParts() {
  arm1 = part("plattform/staender/arm1");
  arm2 = part(arm1, "arm2");
  gondel = part(arm2, "gondel");
}

void RideFlyingCircus::step(float dt) {
  pose(arm1, 0, 0, turn(arm1_rot, 40, dt));
  pose(arm2, 0, 0, turn(arm2_rot, -80, dt));
  pose(gondel, 0, turn(gondel_rot, 110, dt), 0);
}

void RideFlyingCircus::reflect(ClassBuilder<RideFlyingCircus>& b) {
  // All of it is the ride's own: scene data gives only the model.
  b.state("arm1", &RideFlyingCircus::arm1)
      .state("arm2", &RideFlyingCircus::arm2)
      .state("gondel", &RideFlyingCircus::gondel)
      .state("arm1_rot", &RideFlyingCircus::arm1_rot)
      .state("arm2_rot", &RideFlyingCircus::arm2_rot)
      .state("gondel_rot", &RideFlyingCircus::gondel_rot);
}

}  // namespace game
