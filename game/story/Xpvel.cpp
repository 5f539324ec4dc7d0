/*
 * Chooses a hit animation by nmbr when a collision begins. Kind 1 also checks the other object's
 * "dambul" tag; values other than 0 and 1 play nothing.
 */
#include "game/story/Xpvel.h"

#include "engine/anim/Animator.h"

namespace game {

void Xpvel::onCollisionEnter(const Collision& collision) {
  if (nmbr == 0) object().getComponent<eng::Animator>()->play("Hit_Two");
  if (collision.other->hasTag("dambul") && nmbr == 1) object().getComponent<eng::Animator>()->play("Jartvel");
}

void Xpvel::reflect(ClassBuilder<Xpvel>& b) { b.field("nmbr", &Xpvel::nmbr); }

}  // namespace game
