/*
 * Tilts an arm on a timed cycle, turns the plate it carries and counter-tilts the plate's
 * gondolas. The tilt is updated first in each step because both the arm and the gondolas are posed
 * from it.
 */
#include "game/rides/RideFlyaway.h"

#include <fmt/format.h>

namespace game {

void RideFlyaway::findParts() {
  arm = part("plattform/arm");
  teller = part(arm, "teller");
  for (int i = 0; i < kGondolas; ++i) gondeln[i] = part(teller, fmt::format("teller_arm_{:02}/gondel", i + 1));
  arm_rot = 0.0f;
}

void RideFlyaway::step(float dt) {
  kTilt.step(arm_mode, arm_timer, arm_rot, dt);
  pose(arm, arm_rot, 0, 0);
  pose(teller, 0, turn(teller_rot, 100, dt), 0);
  // Cancels the tilt of this same step: with the arm at 75 the gondolas get -75.
  gondel_rot = -arm_rot;
  for (const auto& g : gondeln) pose(g, gondel_rot, 10, 0);
}

void RideFlyaway::reflect(ClassBuilder<RideFlyaway>& b) {
  b.field("arm", &RideFlyaway::arm)
      .field("teller", &RideFlyaway::teller)
      .field("arm_rot", &RideFlyaway::arm_rot)
      .field("teller_rot", &RideFlyaway::teller_rot)
      .field("gondel_rot", &RideFlyaway::gondel_rot)
      .field("arm_mode", &RideFlyaway::arm_mode)
      .field("arm_timer", &RideFlyaway::arm_timer);
}

}  // namespace game
