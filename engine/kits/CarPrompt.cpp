/*
 * Each frame compares the entry's state and, on foot, its distance to the car with what is already
 * displayed, and writes to the label or control only where they differ.
 */
#include "engine/kits/CarPrompt.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"

namespace eng {

void CarPrompt::reflect(ClassBuilder<CarPrompt>& b) {
  b.field("entry", &CarPrompt::entry)
      .field("car", &CarPrompt::car)
      .field("control", &CarPrompt::control)
      .field("label", &CarPrompt::label)
      .field("getInText", &CarPrompt::getInText)
      .field("getOutText", &CarPrompt::getOutText);
}

void CarPrompt::update() {
  CarEntry* e = entry.get();
  SceneObject* c = control.get();
  if (!e || !c) return;
  const int driving = e->driving() ? 1 : 0;
  if (Text* t = label.get(); t && driving != labelled_) {
    t->setText(driving ? getOutText : getInText);
    labelled_ = driving;
  }
  bool show = e->driving();
  if (!show) {
    // An entry without a body is measured from its own object.
    const SceneObject& body = e->body ? *e->body : e->object();
    const SceneObject* parked = car.get();
    // Straight-line distance, so height counts too; an inactive car or body keeps the control
    // hidden even inside the radius.
    show = parked && parked->activeInHierarchy() && body.activeInHierarchy() &&
           glm::distance(body.position(), parked->position()) <= e->radius;
  }
  if (show != c->activeSelf()) c->setActive(show);
}

}  // namespace eng
