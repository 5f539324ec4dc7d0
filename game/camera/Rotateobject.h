#pragma once
// Spins an object about its own vertical axis from a random starting heading.
#include "game/Script.h"

namespace game {

class Rotateobject : public Component {
 public:
  float speed = 0.0f;  // degrees per second

  static void reflect(ClassBuilder<Rotateobject>& b);

 protected:
  void onStart() override;
  void update() override;
};

}  // namespace game
