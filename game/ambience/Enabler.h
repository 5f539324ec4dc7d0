#pragma once
// Holds a set of objects back when the scene starts and switches them on after a delay.
#include <vector>

#include "game/Script.h"

namespace game {

class Enabler : public Component {
 public:
  float seconds = 0.0f;
  std::vector<Ref<SceneObject>> enable;

  static void reflect(ClassBuilder<Enabler>& b);

 protected:
  void onStart() override;

 private:
  Routine holdBack();
};

}  // namespace game
