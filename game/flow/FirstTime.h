#pragma once
// Wipes saved data older than the current data version, and switches two scene objects once the
// rescue mission is over.
#include "game/Script.h"
#include "game/flow/SaveKeys.h"

namespace game {

class FirstTime : public Component {
 public:
  Ref<SceneObject> obj0;  // hidden once "FirstScene" is 1
  Ref<SceneObject> obj1;  // shown once "FirstScene" is 1

  static void reflect(eng::ClassBuilder<FirstTime>& b);

 protected:
  void onStart() override;

 private:
  static constexpr const char* VERSION_CODE = keys::GameVersionCode;
};

}  // namespace game
