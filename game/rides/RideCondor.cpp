/*
 * Finds a lift, the arm holder on it and the four rings below that, then moves them each step: the
 * lift cycle sets the height, the holder turns one way and the rings the other. Each hangs under
 * the one before, so the rings also rise and turn with the holder.
 */
#include "game/rides/RideCondor.h"

#include <fmt/format.h>

namespace game {

void RideCondor::findParts() {
  hubwerk = part("plattform_typ_02a/mast/hubwerk");
  arme = part(hubwerk, "arm_halter");
  for (int k = 0; k < 4; ++k) ring[k] = part(arme, fmt::format("arm{}/ring", k + 1));
  hubwerk_ypos = 3.45f;
  arm_rot = 0.0f;
  ring_rot = 0.0f;
  hubwerk_mode = 0;
  hubwerk_timer = 0.0f;
}

void RideCondor::step(float dt) {
  kLift.step(hubwerk_mode, hubwerk_timer, hubwerk_ypos, dt);
  // The call writes the whole position, so the fixed x and z are given again each step.
  hubwerk->setLocalPosition({0, hubwerk_ypos, -1.758529f});
  pose(arme, 0, turn(arm_rot, 50, dt), 0);
  turn(ring_rot, -120, dt);
  for (const auto& r : ring) pose(r, 0, ring_rot, 0);
}

void RideCondor::reflect(ClassBuilder<RideCondor>& b) {
  // All of it is the ride's own: scene data gives only the model.
  b.state("hubwerk", &RideCondor::hubwerk)
      .state("arme", &RideCondor::arme)
      .state("ring", &RideCondor::ring)
      .state("hubwerk_ypos", &RideCondor::hubwerk_ypos)
      .state("arm_rot", &RideCondor::arm_rot)
      .state("ring_rot", &RideCondor::ring_rot)
      .state("hubwerk_mode", &RideCondor::hubwerk_mode)
      .state("hubwerk_timer", &RideCondor::hubwerk_timer);
}

}  // namespace game
