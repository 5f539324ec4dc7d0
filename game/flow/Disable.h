#pragma once
// Sorts the device into a quality tier by its memory when the scene starts, and sets resolution,
// draw distance, shadows, traffic density and the vintage filter to match. Sits on an object with a
// camera and the vintage filter.
#include "game/Script.h"

namespace game {

class Disable : public Component {
 public:
  static void reflect(ClassBuilder<Disable>& b) {}

 protected:
  void onStart() override;
};

}  // namespace game
