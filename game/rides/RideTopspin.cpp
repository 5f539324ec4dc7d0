#include "game/rides/RideTopspin.h"

namespace game {

void RideTopspin::findParts() {
  arme = part("rotationsarm_achse");
  gondel = part(arme, "gondel");
  arm_rot = 0.0f;
  gondel_sin = 0.0f;
  // With the timer at 0 and the mode at rest, the first step with a positive `dt` starts a turning
  // spell. That flips the direction to false, so the arm first turns towards negative angles.
  arm_mode = 0;
  arm_timer = 0.0f;
  arm_direction = true;
}

void RideTopspin::step(float dt) {
  arm_timer -= dt;
  // A spell that ends does not also move the arm in that frame.
  if (arm_mode != 0) {
    if (arm_timer < 0) {
      arm_timer = runtime().random().range(2.0f, 5.0f);
      arm_mode = 0;
    } else {
      arm_rot += arm_direction ? 60 * dt : -60 * dt;
    }
  } else if (arm_timer < 0) {
    arm_timer = runtime().random().range(16.0f, 32.0f);
    arm_mode = 1;
    arm_direction = !arm_direction;
  }
  pose(arme, arm_rot, 0, 0);
  // The gondola hangs on the arm, so subtracting the arm's angle leaves just the swing: at 90
  // degrees of arm and a sine of 1 it gets -45, 45 overall.
  pose(gondel, 45 * std::sin(gondel_sin) - arm_rot, 0, 0);
  gondel_sin += std::fmod(5 * dt, 360.0f);
}

void RideTopspin::reflect(ClassBuilder<RideTopspin>& b) {
  // All of it is the ride's own: scene data gives only the model.
  b.state("arme", &RideTopspin::arme)
      .state("gondel", &RideTopspin::gondel)
      .state("arm_rot", &RideTopspin::arm_rot)
      .state("gondel_sin", &RideTopspin::gondel_sin)
      .state("arm_mode", &RideTopspin::arm_mode)
      .state("arm_timer", &RideTopspin::arm_timer)
      .state("arm_direction", &RideTopspin::arm_direction);
}

}  // namespace game
