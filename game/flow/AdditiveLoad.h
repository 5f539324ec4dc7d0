#pragma once
// A trigger volume that adds a scene to the open ones when the player comes in, once per start of
// its own scene: anything tagged "Player", or one of `riders` (the aircraft, whose tags come and go
// as they are boarded and left). Leaving the volume changes nothing: the added scene stays.
#include <string>
#include <vector>

#include "game/Script.h"

namespace game {

class AdditiveLoad : public Component {
 public:
  std::string level;                    // the scene to add
  std::vector<Ref<SceneObject>> riders;  // also count, whatever their tag (or a collider below them)

  static void reflect(ClassBuilder<AdditiveLoad>& b);

 protected:
  void onStart() override;
  void onTriggerEnter(Collider& other) override;

 private:
  bool counts(const SceneObject& object) const;

  bool loaded = false;
};

}  // namespace game
