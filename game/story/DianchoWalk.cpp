/*
 * DiannaWaking starts a walk by setting isClicked, and update keeps steering the agent until she
 * is close, then clears it. The other actions only touch the animator.
 */
#include "game/story/DianchoWalk.h"

namespace game {

void DianchoWalk::onStart() { dianAninator = object().getComponent<eng::Animator>(); }

void DianchoWalk::DiannaWaking() {
  agent->setDestination(target->position());
  isClicked = true;
}

// Clears the flag that arrival sets in update, besides playing the idle clip.
void DianchoWalk::DiannaWaking2() {
  dianAninator->play("girl_idle2");
  dianAninator->setBool("Walk&Idle", false);
}

void DianchoWalk::DiannaDance() { dianAninator->setBool("Dance", true); }

void DianchoWalk::WALK() { dianAninator->play("girl_idle2"); }

void DianchoWalk::update() {
  if (!isClicked) return;
  // The target may move: she follows it until she is near.
  agent->setDestination(target->position());
  // At exactly 2 units she still follows.
  if (glm::distance(target->position(), object().position()) < 2.0f) {
    // Ends the following until DiannaWaking is called again. The agent is not stopped here and
    // keeps the destination it was just given.
    isClicked = false;
    dianAninator->setBool("Walk&Idle", true);
  }
}

void DianchoWalk::reflect(ClassBuilder<DianchoWalk>& b) {
  b.field("target", &DianchoWalk::target)
      .field("agent", &DianchoWalk::agent)
      .state("dianAninator", &DianchoWalk::dianAninator)
      .state("isClicked", &DianchoWalk::isClicked);
  b.op("DiannaWaking", &DianchoWalk::DiannaWaking)
      .op("DiannaWaking2", &DianchoWalk::DiannaWaking2)
      .op("DiannaDance", &DianchoWalk::DiannaDance)
      .op("WALK", &DianchoWalk::WALK);
}

}  // namespace game
