#pragma once
// A swimming area: the player on foot swims inside it, without footsteps.
#include "game/Script.h"

namespace game {

class Swimming : public Component {
 public:
  Ref<SceneObject> animPivot;  // the player character

  static void reflect(ClassBuilder<Swimming>& b);

 protected:
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;
};

}  // namespace game
