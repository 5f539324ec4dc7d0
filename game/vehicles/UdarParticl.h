#pragma once
// A flare that lights up when a car or flying debris ("udar") comes through, and goes out 2 s after
// debris leaves, taking the debris with it.
#include "game/Script.h"

namespace game {

class UdarParticl : public Component {
 public:
  Ref<SceneObject> flare;

  void func1();

  static void reflect(ClassBuilder<UdarParticl>& b);

 protected:
  void onStart() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;
};

}  // namespace game
