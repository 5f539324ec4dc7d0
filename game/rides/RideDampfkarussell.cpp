#include "game/rides/RideDampfkarussell.h"

namespace game {

void RideDampfkarussell::findParts() {
  teller = part("drehteller");
}

void RideDampfkarussell::step(float dt) {
  pose(teller, 0, turn(teller_rot, 30, dt), 0);
}

void RideDampfkarussell::reflect(ClassBuilder<RideDampfkarussell>& b) {
  // All of it is the ride's own: scene data gives only the model.
  b.state("teller", &RideDampfkarussell::teller)
      .state("teller_rot", &RideDampfkarussell::teller_rot);
}

}  // namespace game
