#include "game/rides/RideSchiffschaukel.h"

namespace game {

void RideSchiffschaukel::findParts() {
  gondelarm = part("plattform/staender/gondel_arm");
}

void RideSchiffschaukel::step(float dt) {
  pose(gondelarm, 0, 0, swing(gondelarm_sin, 80, 1, dt));
}

void RideSchiffschaukel::reflect(ClassBuilder<RideSchiffschaukel>& b) {
  // All of it is the ride's own: scene data gives only the model.
  b.state("gondelarm", &RideSchiffschaukel::gondelarm)
      .state("gondelarm_sin", &RideSchiffschaukel::gondelarm_sin);
}

}  // namespace game
