#pragma once
// Controls that belong to one body: `targets` are shown while `source` is active and hidden while it
// is not (the on-foot Jump while the player's body is hidden in a car). One activity check a frame;
// the targets change only when it does. Scene data:
//   {"type": "ShowWhileActive", "source": "Player", "targets": ["Canvas/Vehicles/Jump"]}
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace eng {

class ShowWhileActive final : public Component {
 public:
  Ref<SceneObject> source;
  std::vector<Ref<SceneObject>> targets;

  static void reflect(ClassBuilder<ShowWhileActive>& b);

 protected:
  void update() override;

 private:
  int shown_ = -1;  // not yet decided
};

}  // namespace eng
