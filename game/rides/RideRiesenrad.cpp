/*
 * Records each gondola's own z angle at lookup, then every step turns the wheel and sets the
 * gondolas from those recorded angles.
 */
#include "game/rides/RideRiesenrad.h"

#include <fmt/format.h>

namespace game {

void RideRiesenrad::findParts() {
  rad_main = part("plattform/staender/rad_main");
  for (int i = 0; i < kGondolas; ++i) {
    gondel[i] = part(rad_main, fmt::format("rad_arm_{:02}/gondel_color1", i + 1));
    // A gondola that is not found keeps its slot, with 0 as its angle.
    gondel_rotation[i] = gondel[i] ? gondel[i]->localEulerAngles().z : 0.0f;
  }
}

void RideRiesenrad::step(float dt) {
  pose(rad_main, 0, 0, turn(rad_rotation, 25, dt));
  // rad_rotation is already this step's value: a recorded 10 with the wheel at 25 gives -15.
  for (int i = 0; i < kGondolas; ++i) pose(gondel[i], 0, 0, gondel_rotation[i] - rad_rotation);
}

void RideRiesenrad::reflect(ClassBuilder<RideRiesenrad>& b) {
  // All of it is the ride's own: scene data gives only the model.
  b.state("rad_main", &RideRiesenrad::rad_main)
      .state("gondel", &RideRiesenrad::gondel)
      .state("gondel_rotation", &RideRiesenrad::gondel_rotation)
      .state("rad_rotation", &RideRiesenrad::rad_rotation);
}

}  // namespace game
