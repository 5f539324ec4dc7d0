/*
 * Requests one extra scene on the first contact that counts, with `loaded` blocking repeats until
 * onStart runs again.
 */
#include "game/flow/AdditiveLoad.h"

#include <algorithm>

#include "engine/physics/Collider.h"

namespace game {

void AdditiveLoad::onStart() { loaded = false; }

bool AdditiveLoad::counts(const SceneObject& object) const {
  if (object.hasTag("Player")) return true;
  // Climbs from the object through its parents, so a collider on a rider's child part counts.
  for (const SceneObject* o = &object; o; o = o->parent())
    if (std::any_of(riders.begin(), riders.end(), [o](const Ref<SceneObject>& r) { return r.get() == o; })) return true;
  return false;
}

void AdditiveLoad::onTriggerEnter(Collider& other) {
  if (!loaded && counts(other.object())) {
    // Set before the request, so contacts during the asynchronous load start no second one.
    loaded = true;
    scenes().loadAsync(level, true);
  }
}

void AdditiveLoad::reflect(ClassBuilder<AdditiveLoad>& b) {
  b.field("level", &AdditiveLoad::level).field("riders", &AdditiveLoad::riders).state("loaded", &AdditiveLoad::loaded);
}

}  // namespace game
