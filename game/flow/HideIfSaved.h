#pragma once
// Keeps a later visit's screen to its own step: when the saved key `key` exists as the scene starts,
// `targets` stay hidden for the visit, whatever start-up shows them, then or when a part of the scene
// first comes up later (the errand's "Go home" and the opening's caption once the race is open).
// Otherwise it switches itself off on the first frame.
#include <string>
#include <vector>

#include "game/Script.h"

namespace game {

class HideIfSaved : public Component {
 public:
  std::string key;
  std::vector<Ref<SceneObject>> targets;

  static void reflect(ClassBuilder<HideIfSaved>& b);

 protected:
  void update() override;

 private:
  int saved_ = -1;  // read on the first frame
};

}  // namespace game
