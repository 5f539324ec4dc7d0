#include "engine/kits/CarPrompt.h"

#include "engine/core/SceneObject.h"

namespace eng {

void CarPrompt::reflect(ClassBuilder<CarPrompt>& b) {
  b.field("entry", &CarPrompt::entry).field("car", &CarPrompt::car).field("control", &CarPrompt::control);
}

void CarPrompt::update() {
  CarEntry* e = entry.get();
  SceneObject* c = control.get();
  if (!e || !c) return;
  bool show = e->driving();
  if (!show) {
    const SceneObject& body = e->body ? *e->body : e->object();
    const SceneObject* parked = car.get();
    show = parked && parked->activeInHierarchy() && body.activeInHierarchy() &&
           glm::distance(body.position(), parked->position()) <= e->radius;
  }
  if (show != c->activeSelf()) c->setActive(show);
}

}  // namespace eng
