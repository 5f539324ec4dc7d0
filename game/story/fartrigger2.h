#pragma once
// Wakes the girl's animator only while a "Player" object is inside the volume, so she costs nothing
// far away. Without an animator on the girl every contact is ignored.
#include "engine/anim/Animator.h"
#include "game/Script.h"

namespace game {

class fartrigger2 : public Component {
 public:
  Ref<SceneObject> girl;

  static void reflect(ClassBuilder<fartrigger2>& b);

 protected:
  void onStart() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

 private:
  void wake(Collider& other, bool on);

  Ref<eng::Animator> ann;
};

}  // namespace game
