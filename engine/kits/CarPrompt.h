#pragma once
// Shows the get-in control of a parked car: `control` is shown while the body of `entry` (the player
// on foot) stands within the entry's radius of `car`, and while `entry` drives, so the same control
// gets the player out again; hidden otherwise. It reads two placements a frame and switches the
// control only when that changes. `label` (the control's text) reads `getInText` on foot and
// `getOutText` at the wheel, so the control says what it does.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/kits/Vehicle.h"

namespace eng {

class Text;

class CarPrompt : public Component {
 public:
  Ref<CarEntry> entry;
  Ref<SceneObject> car;
  Ref<SceneObject> control;
  Ref<Text> label;
  std::string getInText = "Get in";
  std::string getOutText = "Get out";

  static void reflect(ClassBuilder<CarPrompt>& b);

 protected:
  void update() override;

 private:
  int labelled_ = -1;  // 1: the label reads getOutText, 0: getInText, -1: not set yet
};

}  // namespace eng
