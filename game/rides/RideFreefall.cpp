#include "game/rides/RideFreefall.h"

namespace game {

void RideFreefall::findParts() {
  gondel = part("plattform/mast/gondel");
}

void RideFreefall::step(float dt) {
  gondel->setLocalPosition({0, swing(sin, 14.1f, 1, dt) + 14, 0});
}

void RideFreefall::reflect(ClassBuilder<RideFreefall>& b) {
  // All of it is the ride's own: scene data gives only the model.
  b.state("gondel", &RideFreefall::gondel)
      .state("sin", &RideFreefall::sin);
}

}  // namespace game
