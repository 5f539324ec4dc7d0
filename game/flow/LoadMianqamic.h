#pragma once
// The loading scene's router: reads the saved route code and opens the scene it names behind the
// loading screen.
#include "game/Script.h"

namespace game {

class LoadMianqamic : public Component {
 public:
  Ref<SceneObject> Button;  // carries the loading-screen scene loader
  int number = 0;           // route code when none is saved

  // The scene a route code opens; empty for codes the game does not route.
  static const char* sceneFor(int code);

  static void reflect(ClassBuilder<LoadMianqamic>& b);

 protected:
  void onStart() override;
};

}  // namespace game
