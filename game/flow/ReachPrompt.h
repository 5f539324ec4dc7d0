#pragma once
// A car's button only where it applies: `targets` are shown while the player, through `entry`, sits
// in `car` or stands within the entry's reach of it, and hidden otherwise (the race car's "Race car"
// button, which gets in and out). Without `car` it follows the car the entry last got into (a car
// bought in the store), and leaves the targets as they are until there is one. One distance a frame;
// the targets change only when that does.
#include <vector>

#include "engine/kits/Vehicle.h"
#include "game/Script.h"

namespace game {

class ReachPrompt : public Component {
 public:
  Ref<eng::CarEntry> entry;
  Ref<SceneObject> car;
  std::vector<Ref<SceneObject>> targets;

  static void reflect(ClassBuilder<ReachPrompt>& b);

 protected:
  void update() override;

 private:
  int applies();  // 1 shown, 0 hidden, -1 no car to judge by

  Ref<SceneObject> lastCar_;
  int shown_ = -1;  // not yet decided
};

}  // namespace game
