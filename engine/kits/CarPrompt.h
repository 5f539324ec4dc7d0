#pragma once
// Shows the get-in control of a parked car: `control` is shown while the body of `entry` (the player
// on foot) stands within the entry's radius of `car`, and while `entry` drives, so the same control
// gets the player out again; hidden otherwise. It reads two placements a frame and switches the
// control only when that changes.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/kits/Vehicle.h"

namespace eng {

class CarPrompt : public Component {
 public:
  Ref<CarEntry> entry;
  Ref<SceneObject> car;
  Ref<SceneObject> control;

  static void reflect(ClassBuilder<CarPrompt>& b);

 protected:
  void update() override;
};

}  // namespace eng
