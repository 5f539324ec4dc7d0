#include "game/ambience/Enabler.h"

namespace game {

void Enabler::onStart() { startRoutine(holdBack()); }

// Stops with this object: when it is switched off during the wait, the objects stay off.
Routine Enabler::holdBack() {
  for (const auto& o : enable)
    if (o) o->setActive(false);
  co_await eng::wait(seconds);
  for (const auto& o : enable)
    if (o) o->setActive(true);
}

void Enabler::reflect(ClassBuilder<Enabler>& b) {
  b.field("seconds", &Enabler::seconds).field("enable", &Enabler::enable);
}

}  // namespace game
