#include "game/rides/RideTopscan.h"

#include <fmt/format.h>

namespace game {

void RideTopscan::findParts() {
  arm = part("arm1/arm2_null/arm2");
  kreuz = part(arm, "drehkreuz_null/drehkreuz");
  for (int k = 0; k < 6; ++k) gondeln[k] = part(kreuz, fmt::format("gondel{}", k + 1));
}

void RideTopscan::step(float dt) {
  pose(arm, 0, turn(arm_rot, 50, dt), 0);
  pose(kreuz, 0, turn(kreuz_rot, 90, dt), 0);
  // The offset 60 k is added to the phase itself, in radians.
  for (int k = 0; k < 6; ++k) pose(gondeln[k], 0, 60.0f * float(k), 60 * std::sin(gondel_sin + 60.0f * float(k)));
  gondel_sin = std::fmod(gondel_sin + 2 * dt, 360.0f);
}

void RideTopscan::reflect(ClassBuilder<RideTopscan>& b) {
  // All of it is the ride's own: scene data gives only the model.
  b.state("arm", &RideTopscan::arm)
      .state("kreuz", &RideTopscan::kreuz)
      .state("gondeln", &RideTopscan::gondeln)
      .state("arm_rot", &RideTopscan::arm_rot)
      .state("kreuz_rot", &RideTopscan::kreuz_rot)
      .state("gondel_sin", &RideTopscan::gondel_sin);
}

}  // namespace game
