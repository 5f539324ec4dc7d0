/*
 * Looks the key up once, then either disables itself or hides the targets again on each update.
 */
#include "game/flow/HideIfSaved.h"

namespace game {

void HideIfSaved::update() {
  if (saved_ < 0) saved_ = !key.empty() && store().hasKey(key) ? 1 : 0;
  if (saved_ == 0) {
    setEnabled(false);
    return;
  }
  eng::setActiveAll(targets, false);
}

void HideIfSaved::reflect(ClassBuilder<HideIfSaved>& b) {
  b.field("key", &HideIfSaved::key).field("targets", &HideIfSaved::targets);
}

}  // namespace game
