/*
 * Entry shows the flare; exit schedules hiding it and destroying the debris with the same delay,
 * so both end together.
 */
#include "game/vehicles/UdarParticl.h"

#include "engine/physics/Collider.h"

namespace game {

void UdarParticl::onStart() { hide(flare); }

void UdarParticl::onTriggerEnter(Collider& other) {
  if (other.object().hasTag("udar") || other.object().hasTag("Vehicle")) show(flare);
}

void UdarParticl::onTriggerExit(Collider& other) {
  // A "Vehicle" lights the flare but schedules nothing when it leaves.
  if (!other.object().hasTag("udar")) return;
  invoke("func1", 2.0);
  destroy(other.object(), 2.0);
}

void UdarParticl::func1() { hide(flare); }

void UdarParticl::reflect(ClassBuilder<UdarParticl>& b) {
  b.field("flare", &UdarParticl::flare).op("func1", &UdarParticl::func1);
}

}  // namespace game
