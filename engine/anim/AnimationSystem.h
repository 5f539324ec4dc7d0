#pragma once
#include <vector>

#include "engine/core/ComponentList.h"
#include "engine/core/Subsystem.h"

namespace eng {

class Animator;
class ClipAnimation;
class Runtime;

// Advances every animator that is on, in the order they were switched on, after the components'
// updates (so a state played in an update moves on in the same frame), then poses what the clip
// players' clips move. Game time: nothing moves at time scale 0.
class AnimationSystem : public Subsystem {
 public:
  explicit AnimationSystem(Runtime& runtime) : runtime_(runtime) {}
  static AnimationSystem* of(Runtime& runtime);

  void update(float dt) override;

  ComponentList<Animator>& animators() { return animators_; }
  ComponentList<ClipAnimation>& clipPlayers() { return clipPlayers_; }

 private:
  Runtime& runtime_;
  ComponentList<Animator> animators_;
  ComponentList<ClipAnimation> clipPlayers_;
  // This frame's passes, kept so a frame allocates nothing.
  std::vector<Ref<Animator>> pass_;
  std::vector<Ref<ClipAnimation>> clipPass_;
};

}  // namespace eng
