/*
 * Poses the boat arm about z from a sine, with the phase kept in `gondelarm_sin` so that the swing
 * carries on between steps.
 */
#include "game/rides/RideSchiffschaukel.h"

namespace game {

void RideSchiffschaukel::findParts() {
  gondelarm = part("plattform/staender/gondel_arm");
}

void RideSchiffschaukel::step(float dt) {
  pose(gondelarm, 0, 0, swing(gondelarm_sin, 80, 1, dt));
}

void RideSchiffschaukel::reflect(ClassBuilder<RideSchiffschaukel>& b) {
  b.field("gondelarm", &RideSchiffschaukel::gondelarm).field("gondelarm_sin", &RideSchiffschaukel::gondelarm_sin);
}

}  // namespace game
