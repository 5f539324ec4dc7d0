#pragma once
// Draws rendering layer 10 of its camera only up to 15 units away; every other layer keeps the far
// clip distance.
#include "game/Script.h"

namespace game {

class ExampleClass : public Component {
 public:
  static void reflect(ClassBuilder<ExampleClass>& b) {}

 protected:
  void onStart() override;
};

}  // namespace game
