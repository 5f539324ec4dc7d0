/*
 * Tests each frame whether the prompt applies and switches the targets only when the answer
 * changes.
 */
#include "game/flow/ReachPrompt.h"

#include <glm/geometric.hpp>

namespace game {

bool ReachPrompt::applies() const {
  const eng::CarEntry* e = entry.get();
  const SceneObject* c = car.get();
  if (!e || !c) return false;
  // While driving, reach no longer counts: sitting in another car gives false even beside this
  // one.
  if (e->driving()) return e->car() == c;
  const SceneObject& body = e->body ? *e->body : e->object();
  return body.activeInHierarchy() && c->activeInHierarchy() && glm::distance(body.position(), c->position()) <= e->radius;
}

void ReachPrompt::update() {
  const int want = applies() ? 1 : 0;
  // shown_ starts at -1, so the first update sets the targets either way.
  if (want == shown_) return;
  shown_ = want;
  for (const auto& t : targets)
    if (t) t->setActive(want == 1);
}

void ReachPrompt::reflect(ClassBuilder<ReachPrompt>& b) {
  b.field("entry", &ReachPrompt::entry).field("car", &ReachPrompt::car).field("targets", &ReachPrompt::targets);
}

}  // namespace game
