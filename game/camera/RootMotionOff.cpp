/*
 * Clears the animator's root-motion flag on state entry and sets it on exit, whatever it was
 * before.
 */
#include "game/camera/RootMotionOff.h"

namespace game {

void RootMotionOff::onStateEnter(eng::Animator& animator, std::string_view) { animator.setApplyRootMotion(false); }

void RootMotionOff::onStateExit(eng::Animator& animator, std::string_view) { animator.setApplyRootMotion(true); }

}  // namespace game
