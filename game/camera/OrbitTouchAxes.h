#pragma once
// Lets the orbit camera turn with a finger: the rig's axis hook answers "Mouse X" and "Mouse Y" from
// the first touch's movement, and from the mouse while no finger is down.
#include <string_view>

#include "game/Script.h"

namespace game {

class OrbitTouchAxes : public Component {
 public:
  float TouchSensitivity_x = 10.0f;  // pixels per axis unit
  float TouchSensitivity_y = 10.0f;

  float HandleAxisInput(std::string_view axisName);

  static void reflect(ClassBuilder<OrbitTouchAxes>& b);

 protected:
  void onStart() override;
};

}  // namespace game
