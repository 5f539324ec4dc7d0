#include "game/flow/lvl2.h"

#include "engine/physics/Collider.h"
#include "game/ads/SaveSystem.h"
#include "game/flow/SaveKeys.h"

namespace game {

void lvl2::onTriggerEnter(Collider& other) {
  if (&other.object() != tuft.get()) return;
  if (SaveSystem* ads = SaveSystem::instance.get()) ads->ShowInterstitialADS();
  scenes().load(level);
  // The load takes effect at the end of the frame, so the route code is still written.
  if (lvl) store().setInt(keys::StartSave, 4);
}

void lvl2::reflect(ClassBuilder<lvl2>& b) {
  b.field("tuft", &lvl2::tuft).field("level", &lvl2::level).field("lvl", &lvl2::lvl);
}

}  // namespace game
