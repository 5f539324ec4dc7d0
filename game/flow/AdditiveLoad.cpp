/*
 * Requests the additive load on the player's first entry. The flag is set before the asynchronous
 * request, so entering again while the scene is still loading does not add it twice.
 */
#include "game/flow/AdditiveLoad.h"

#include "engine/physics/Collider.h"

namespace game {

void AdditiveLoad::onStart() { loaded = false; }

void AdditiveLoad::onTriggerEnter(Collider& other) {
  if (other.object().hasTag("Player") && !loaded) {
    loaded = true;
    scenes().loadAsync(level, true);
  }
}

void AdditiveLoad::reflect(ClassBuilder<AdditiveLoad>& b) {
  b.field("level", &AdditiveLoad::level).state("loaded", &AdditiveLoad::loaded);
}

}  // namespace game
