/*
 * Finds the turntable once and turns it about y at rate 30, keeping the running angle in
 * `teller_rot` between steps.
 */
#include "game/rides/RideDampfkarussell.h"

namespace game {

void RideDampfkarussell::findParts() {
  teller = part("drehteller");
}

void RideDampfkarussell::step(float dt) {
  pose(teller, 0, turn(teller_rot, 30, dt), 0);
}

void RideDampfkarussell::reflect(ClassBuilder<RideDampfkarussell>& b) {
  b.field("teller", &RideDampfkarussell::teller).field("teller_rot", &RideDampfkarussell::teller_rot);
}

}  // namespace game
