#pragma once
// A prompt shown while the player on foot is inside the volume.
#include "game/Script.h"

namespace game {

class Cat_Ad : public Component {
 public:
  Ref<SceneObject> CatAd;

  static void reflect(ClassBuilder<Cat_Ad>& b);

 protected:
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;
};

}  // namespace game
