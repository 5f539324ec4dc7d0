#pragma once
// A car's controls only where they apply: `targets` are shown while the player, through `entry`,
// drives or stands within the entry's reach of `car`, and hidden otherwise (the start car's "Get in",
// the race car's "Race car": the same control gets in and out). Without `car` it judges by the car the
// entry last got into (a car bought in the store), and leaves the targets as they are until there is
// one. One distance a frame; the targets change only when that does. With `label` (the control's
// text), it reads `getInText` on foot and `getOutText` at the wheel, so the control says what it does.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/kits/Vehicle.h"

namespace eng {

class Text;

class ReachPrompt : public Component {
 public:
  Ref<CarEntry> entry;
  Ref<SceneObject> car;
  std::vector<Ref<SceneObject>> targets;
  Ref<Text> label;
  std::string getInText = "Get in";
  std::string getOutText = "Get out";

  static void reflect(ClassBuilder<ReachPrompt>& b);

 protected:
  void update() override;

 private:
  int applies();  // 1 shown, 0 hidden, -1 no car to judge by

  Ref<SceneObject> lastCar_;
  int shown_ = -1;     // not yet decided
  int labelled_ = -1;  // 1: the label reads getOutText, 0: getInText, -1: not set yet
};

}  // namespace eng
