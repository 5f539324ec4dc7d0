/*
 * Wipes outdated saves before reading the FirstScene flag, so after a wipe both objects stay as
 * the scene set them.
 */
#include "game/flow/FirstTime.h"

namespace game {

void FirstTime::onStart() {
  // A missing version reads as 0 and is wiped too. The new version is written after deleteAll,
  // which would otherwise erase it.
  if (store().getInt(VERSION_CODE, 0) <= 4) {
    store().deleteAll();
    store().flush();
    store().setInt(VERSION_CODE, 5);
  }
  if (store().getInt(keys::FirstScene, 0) == 1) {
    hide(obj0);
    show(obj1);
  }
}

void FirstTime::reflect(eng::ClassBuilder<FirstTime>& b) {
  b.field("obj0", &FirstTime::obj0).field("obj1", &FirstTime::obj1);
}

}  // namespace game
