#pragma once
// A level exit: when `tuft` arrives, an interstitial is asked for and the next scene loads.
#include <string>

#include "game/Script.h"

namespace game {

class lvl2 : public Component {
 public:
  Ref<SceneObject> tuft;  // the only object that fires the exit
  std::string level;      // the scene to load
  bool lvl = false;       // also route the next pass through the loading scene to "Pub"

  static void reflect(ClassBuilder<lvl2>& b);

 protected:
  void onTriggerEnter(Collider& other) override;
};

}  // namespace game
