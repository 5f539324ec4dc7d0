/*
 * Start-up looks up the girl's animator once and switches it off; entering and leaving then share
 * one helper, which checks the tag and passes on the wanted enabled state.
 */
#include "game/story/fartrigger2.h"

#include "engine/physics/Collider.h"

namespace game {

void fartrigger2::onStart() {
  ann = girl->getComponent<eng::Animator>();
  if (ann) ann->setEnabled(false);
}

void fartrigger2::onTriggerEnter(Collider& other) { wake(other, true); }

void fartrigger2::onTriggerExit(Collider& other) { wake(other, false); }

void fartrigger2::wake(Collider& other, bool on) {
  if (ann && other.object().hasTag("Player")) ann->setEnabled(on);
}

void fartrigger2::reflect(ClassBuilder<fartrigger2>& b) {
  b.field("girl", &fartrigger2::girl).state("ann", &fartrigger2::ann);
}

}  // namespace game
