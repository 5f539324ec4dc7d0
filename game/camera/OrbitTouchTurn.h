#pragma once
// Turns the orbit camera around its target from the on-screen touchpad's horizontal deflection.
#include <string>
#include <vector>

#include "engine/input/Touchpad.h"
#include "engine/kits/OrbitCameraRig.h"
#include "game/Script.h"

namespace game {

class OrbitTouchTurn : public Component {
 public:
  Ref<eng::Touchpad> touchpad;
  Ref<eng::OrbitCameraRig> freeLook;
  float speed = 0.0f;  // turn gain

  static void reflect(ClassBuilder<OrbitTouchTurn>& b);

 protected:
  void lateUpdate() override;

 private:
  void checkRefs(std::vector<std::string>& problems) const;
};

}  // namespace game
