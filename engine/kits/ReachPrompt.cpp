/*
 * Shows or hides a set of objects by whether a character drives a car or is near one. An update
 * refreshes the label first, then asks applies() for a verdict and passes it to the targets.
 * shown_ and labelled_ hold what was last written, so an unchanged state causes no further writes.
 */
#include "engine/kits/ReachPrompt.h"

#include <glm/geometric.hpp>

#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"

namespace eng {

int ReachPrompt::applies() {
  const CarEntry* e = entry.get();
  if (!e) return 0;
  if (e->driving()) {
    // Whatever the entry drives, the control is the way out again.
    if (!car) lastCar_ = e->car();
    return 1;
  }
  const SceneObject* c = car ? car.get() : lastCar_.get();
  if (!c) return car ? 0 : -1;
  const SceneObject& body = e->body ? *e->body : e->object();
  return body.activeInHierarchy() && c->activeInHierarchy() && glm::distance(body.position(), c->position()) <= e->radius ? 1 : 0;
}

void ReachPrompt::update() {
  if (Text* t = label.get()) {
    const int driving = entry && entry->driving() ? 1 : 0;
    if (driving != labelled_) {
      t->setText(driving ? getOutText : getInText);
      labelled_ = driving;
    }
  }
  const int want = applies();
  // -1 keeps the targets as they stand; as shown_ also starts at -1, the first real verdict is
  // written even when it is 0.
  if (want < 0 || want == shown_) return;
  shown_ = want;
  setActiveAll(targets, want == 1);
}

void ReachPrompt::reflect(ClassBuilder<ReachPrompt>& b) {
  b.field("entry", &ReachPrompt::entry)
      .field("car", &ReachPrompt::car)
      .field("targets", &ReachPrompt::targets)
      .field("label", &ReachPrompt::label)
      .field("getInText", &ReachPrompt::getInText)
      .field("getOutText", &ReachPrompt::getOutText);
}

}  // namespace eng
