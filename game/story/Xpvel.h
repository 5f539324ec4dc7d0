#pragma once
// A prop that reacts to hits: kind 0 to anything, kind 1 only to the player on foot.
#include "game/Script.h"

namespace game {

class Xpvel : public Component {
 public:
  int nmbr = 0;

  static void reflect(ClassBuilder<Xpvel>& b);

 protected:
  void onCollisionEnter(const Collision& collision) override;
};

}  // namespace game
