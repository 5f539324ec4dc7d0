#pragma once
// An animation state during which the animation no longer moves the character's root.
#include "engine/anim/Animator.h"
#include "game/Script.h"

namespace game {

class RootMotionOff : public eng::StateHook {
 protected:
  void onStateEnter(eng::Animator& animator, std::string_view state) override;
  void onStateExit(eng::Animator& animator, std::string_view state) override;
};

}  // namespace game
