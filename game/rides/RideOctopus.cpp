#include "game/rides/RideOctopus.h"

#include <fmt/format.h>

namespace game {

void RideOctopus::findParts() {
  dreharm = part("dreharm");
  for (int k = 0; k < 4; ++k) {
    arm[k] = part(dreharm, fmt::format("arm{}", k + 1));
    kreuz[k] = part(arm[k], "kreuzcenter");
  }
}

void RideOctopus::step(float dt) {
  pose(dreharm, 0, turn(dreharm_rot, 65, dt), 0);
  // Arms 0 and 2 tilt by 0..22 degrees while arms 1 and 3 tilt by the rest.
  arm_rot = swing(arm_sin, 11, 2, dt) + 11;
  // The y angles are fixed and space the arms a quarter turn apart. With `arm_rot` at 22, arms 0
  // and 2 tilt by 22 and the others by 0; at 11 all are level.
  pose(arm[0], 0, 0, arm_rot);
  pose(arm[1], 0, 90, 22 - arm_rot);
  pose(arm[2], 0, 180, arm_rot);
  pose(arm[3], 0, 270, 22 - arm_rot);
  turn(kreuz_rot, -180, dt);
  for (const auto& k : kreuz) pose(k, 0, kreuz_rot, 0);
}

void RideOctopus::reflect(ClassBuilder<RideOctopus>& b) {
  // All of it is the ride's own: scene data gives only the model.
  b.state("dreharm", &RideOctopus::dreharm)
      .state("arm", &RideOctopus::arm)
      .state("kreuz", &RideOctopus::kreuz)
      .state("dreharm_rot", &RideOctopus::dreharm_rot)
      .state("arm_rot", &RideOctopus::arm_rot)
      .state("arm_sin", &RideOctopus::arm_sin)
      .state("kreuz_rot", &RideOctopus::kreuz_rot);
}

}  // namespace game
