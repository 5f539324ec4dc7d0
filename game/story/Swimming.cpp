/*
 * Turns contacts tagged "dambul" into a change of two components on animPivot: entry mutes the
 * footsteps and sets the "Swiming" flag, exit reverses both. The components are looked up on
 * animPivot at each contact, not on the object that touched the volume.
 */
#include "game/story/Swimming.h"

#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "game/camera/CharacterFootsteps.h"

namespace game {

void Swimming::onTriggerEnter(Collider& other) {
  if (!other.object().hasTag("dambul")) return;
  animPivot->getComponent<CharacterFootsteps>()->footsSoundActive = false;
  animPivot->getComponent<eng::Animator>()->setBool("Swiming", true);
}

void Swimming::onTriggerExit(Collider& other) {
  if (!other.object().hasTag("dambul")) return;
  animPivot->getComponent<eng::Animator>()->setBool("Swiming", false);
  animPivot->getComponent<CharacterFootsteps>()->footsSoundActive = true;
}

void Swimming::reflect(ClassBuilder<Swimming>& b) { b.field("animPivot", &Swimming::animPivot); }

}  // namespace game
