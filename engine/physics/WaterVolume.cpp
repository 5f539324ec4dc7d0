/*
 * Tells how high the water stands for something inside water triggers. Trigger callbacks add and
 * remove entries, and the surface query first drops stale ones, then takes the highest level left.
 */
#include "engine/physics/WaterVolume.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"

namespace eng {

float WaterVolume::surfaceY() const { return object().position().y + surfaceHeight; }

void WaterVolume::reflect(ClassBuilder<WaterVolume>& b) { b.field("surfaceHeight", &WaterVolume::surfaceHeight); }

void WaterContacts::enter(Collider& other) {
  if (!other.isTrigger) return;
  WaterVolume* volume = other.object().getComponent<WaterVolume>().get();
  if (!volume) return;
  for (const Water& w : waters_)
    if (w.trigger == &other) return;
  waters_.push_back({&other, volume});
}

void WaterContacts::exit(Collider& other) {
  std::erase_if(waters_, [&](const Water& w) { return w.trigger == &other; });
}

bool WaterContacts::surface(float& surfaceY) {
  // The loop below uses each volume without a null check, so entries whose volume is gone must
  // leave first. One dropped for a disabled trigger comes back only through another enter().
  std::erase_if(waters_, [](const Water& w) {
    const Collider* c = w.trigger.get();
    return !c || !c->isActiveAndEnabled() || !w.volume.valid();
  });
  bool found = false;
  for (const Water& w : waters_) {
    const WaterVolume* v = w.volume.get();
    if (!v->isActiveAndEnabled()) continue;
    surfaceY = found ? std::max(surfaceY, v->surfaceY()) : v->surfaceY();
    found = true;
  }
  return found;
}

}  // namespace eng
