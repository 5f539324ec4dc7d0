/*
 * Looks up the arm, the plate under it and the gondolas under the plate, then moves them in that
 * order each step. The tilt must advance first, because every gondola's angle is taken from it.
 */
#include "game/rides/RideFlyaway.h"

#include <fmt/format.h>

namespace game {

void RideFlyaway::findParts() {
  arm = part("plattform/arm");
  teller = part(arm, "teller");
  // Part names are one-based with two digits: index 0 finds teller_arm_01, index 17 teller_arm_18.
  for (int i = 0; i < kGondolas; ++i) gondeln[i] = part(teller, fmt::format("teller_arm_{:02}/gondel", i + 1));
  arm_rot = 0.0f;
}

void RideFlyaway::step(float dt) {
  kTilt.step(arm_mode, arm_timer, arm_rot, dt);
  pose(arm, arm_rot, 0, 0);
  pose(teller, 0, turn(teller_rot, 100, dt), 0);
  // At full tilt the arm stands at 75 and this gives -75.
  gondel_rot = -arm_rot;
  for (const auto& g : gondeln) pose(g, gondel_rot, 10, 0);
}

void RideFlyaway::reflect(ClassBuilder<RideFlyaway>& b) {
  // All of it is the ride's own: scene data gives only the model.
  b.state("arm", &RideFlyaway::arm)
      .state("teller", &RideFlyaway::teller)
      .state("gondeln", &RideFlyaway::gondeln)
      .state("arm_rot", &RideFlyaway::arm_rot)
      .state("teller_rot", &RideFlyaway::teller_rot)
      .state("gondel_rot", &RideFlyaway::gondel_rot)
      .state("arm_mode", &RideFlyaway::arm_mode)
      .state("arm_timer", &RideFlyaway::arm_timer);
}

}  // namespace game
