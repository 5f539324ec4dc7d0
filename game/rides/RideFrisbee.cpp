#include "game/rides/RideFrisbee.h"

namespace game {

void RideFrisbee::findParts() {
  arm = part("plattform/staender/arm");
  gondel = part(arm, "gondel");
}

void RideFrisbee::step(float dt) {
  arm_rot = swing(arm_sin, 90, 1, dt);
  pose(arm, arm_rot, 90, 0);
  pose(gondel, 0, turn(gondel_rot, 80, dt), 0);
}

void RideFrisbee::reflect(ClassBuilder<RideFrisbee>& b) {
  // All of it is the ride's own: scene data gives only the model.
  b.state("arm", &RideFrisbee::arm)
      .state("gondel", &RideFrisbee::gondel)
      .state("arm_rot", &RideFrisbee::arm_rot)
      .state("arm_sin", &RideFrisbee::arm_sin)
      .state("gondel_rot", &RideFrisbee::gondel_rot);
}

}  // namespace game
