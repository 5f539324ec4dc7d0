#pragma once
// A trigger volume that adds a scene to the open ones when the player walks in, once per start of
// its own scene. Leaving the volume changes nothing: the added scene stays.
#include <string>

#include "game/Script.h"

namespace game {

class AdditiveLoad : public Component {
 public:
  std::string level;  // the scene to add

  static void reflect(ClassBuilder<AdditiveLoad>& b);

 protected:
  void onStart() override;
  void onTriggerEnter(Collider& other) override;

 private:
  bool loaded = false;
};

}  // namespace game
