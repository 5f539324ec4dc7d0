/*
 * Each update compares the source's activity with the state last applied and switches the targets
 * only on a difference; an unset source counts as inactive.
 */
#include "engine/ui/ShowWhileActive.h"

#include "engine/core/SceneObject.h"

namespace eng {

void ShowWhileActive::update() {
  const SceneObject* s = source.get();
  const int want = s && s->activeInHierarchy() ? 1 : 0;
  if (want == shown_) return;
  shown_ = want;
  setActiveAll(targets, want == 1);
}

void ShowWhileActive::reflect(ClassBuilder<ShowWhileActive>& b) {
  b.field("source", &ShowWhileActive::source).field("targets", &ShowWhileActive::targets);
}

}  // namespace eng
