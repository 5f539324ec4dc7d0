/*
 * Advances the tilt cycle, then poses the arm, its plate and the four gondolas from angles kept
 * between steps.
 */
#include "game/rides/RideTakeoff.h"

#include <fmt/format.h>

namespace game {

void RideTakeoff::findParts() {
  arm = part("plattform/arm");
  teller = part(arm, "teller");
  for (int k = 0; k < 4; ++k) gondeln[k] = part(teller, fmt::format("gondel{}", k + 1));
  // Equal to kTilt.low, so the cycle begins at its lower end.
  arm_rot = 6.59f;
}

void RideTakeoff::step(float dt) {
  kTilt.step(arm_mode, arm_timer, arm_rot, dt);
  pose(arm, arm_rot, 0, 0);
  pose(teller, 0, turn(teller_rot, 80, dt), 0);
  // One angle serves all four gondolas, so it advances once per step; a turn call for each would
  // spin them four times as fast. At 30 they get 30, -30, 30 and -30.
  turn(gondel_rot, 150, dt);
  pose(gondeln[0], 0, gondel_rot, 0);
  pose(gondeln[1], 0, -gondel_rot, 0);
  pose(gondeln[2], 0, gondel_rot, 0);
  pose(gondeln[3], 0, -gondel_rot, 0);
}

void RideTakeoff::reflect(ClassBuilder<RideTakeoff>& b) {
  // All of it is the ride's own: scene data gives only the model.
  b.state("arm", &RideTakeoff::arm)
      .state("teller", &RideTakeoff::teller)
      .state("gondeln", &RideTakeoff::gondeln)
      .state("arm_rot", &RideTakeoff::arm_rot)
      .state("teller_rot", &RideTakeoff::teller_rot)
      .state("gondel_rot", &RideTakeoff::gondel_rot)
      .state("arm_mode", &RideTakeoff::arm_mode)
      .state("arm_timer", &RideTakeoff::arm_timer);
}

}  // namespace game
