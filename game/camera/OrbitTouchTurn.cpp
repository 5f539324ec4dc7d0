/*
 * Feeds the touchpad's horizontal axis into the orbit rig once per late update, scaled by frame
 * time and speed.
 */
#include "game/camera/OrbitTouchTurn.h"

#include "engine/input/Input.h"

namespace game {

void OrbitTouchTurn::lateUpdate() {
  // Assigned, not added: a centred pad stops the turn at once.
  freeLook->xAxisValue = eng::joystickAxis(touchpad->horizontalAxisName) * (deltaTime() * speed);
}

// lateUpdate uses both references without a null test, so each missing one is reported by its own
// message.
void OrbitTouchTurn::checkRefs(std::vector<std::string>& problems) const {
  if (!touchpad) problems.push_back("OrbitTouchTurn needs its touchpad");
  if (!freeLook) problems.push_back("OrbitTouchTurn needs the orbit camera rig it turns (freeLook)");
}

void OrbitTouchTurn::reflect(ClassBuilder<OrbitTouchTurn>& b) {
  b.field("touchpad", &OrbitTouchTurn::touchpad)
      .field("freeLook", &OrbitTouchTurn::freeLook)
      .field("speed", &OrbitTouchTurn::speed)
      .check(&OrbitTouchTurn::checkRefs);
}

}  // namespace game
