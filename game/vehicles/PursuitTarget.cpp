/*
 * Late in each frame this picks a carrier, notes it in `on` and moves its own object to `offset`
 * in that carrier's frame.
 */
#include "game/vehicles/PursuitTarget.h"

#include "engine/kits/Vehicle.h"

namespace game {

SceneObject* PursuitTarget::carrier() const {
  // List order decides: the first entry that is driving and has a car wins.
  for (const auto& entry : drivers)
    if (entry && entry->driving())
      if (SceneObject* car = entry->car()) return car;
  return body.get();
}

void PursuitTarget::lateUpdate() {
  SceneObject* carrier = this->carrier();
  on = Ref<SceneObject>(carrier);
  // Without a carrier the object keeps its last place, while `on` is already cleared.
  if (!carrier) return;
  const Vec3 at = carrier->transformPoint(offset);
  // A quiet frame (nobody moving) leaves the placement, and what watches it, alone.
  if (at != object().position()) object().setPosition(at);
}

void PursuitTarget::reflect(ClassBuilder<PursuitTarget>& b) {
  b.field("drivers", &PursuitTarget::drivers)
      .field("body", &PursuitTarget::body)
      .field("offset", &PursuitTarget::offset)
      .state("on", &PursuitTarget::on);
}

}  // namespace game
