/*
 * Moves the animators on and then poses the clip players, each pass walking its own snapshot,
 * because callbacks may switch components on or off and so change the live lists.
 */
#include "engine/anim/AnimationSystem.h"

#include "engine/anim/Animator.h"
#include "engine/anim/ClipAnimation.h"
#include "engine/core/Runtime.h"

namespace eng {

AnimationSystem* AnimationSystem::of(Runtime& runtime) { return runtime.subsystem<AnimationSystem>(); }

void AnimationSystem::update(float dt) {
  if (dt <= 0.0f) return;
  animators_.snapshotInto(pass_);
  for (const Ref<Animator>& ref : pass_) {
    // An earlier callback in this pass may have removed this component or switched it off.
    Animator* a = ref.get();
    if (!a || !a->isActiveAndEnabled()) continue;
    runtime_.guard(a, "animation update", [&] { a->advance(double(dt)); });
  }
  clipPlayers_.snapshotInto(clipPass_);
  for (const Ref<ClipAnimation>& ref : clipPass_) {
    ClipAnimation* c = ref.get();
    if (!c || !c->isActiveAndEnabled()) continue;
    runtime_.guard(c, "clip update", [&] { c->pose(); });
  }
}

}  // namespace eng
