#include "engine/ui/ShownFor.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"

namespace eng {

const std::string* ShownFor::textOf(const SceneObject& o) const {
  if (auto t = o.getComponent<Text>()) return &t->getText();
  if (auto l = o.getComponent<TextMeshLabel>()) return &l->getText();
  return nullptr;
}

void ShownFor::update() {
  SceneObject* o = target.get();
  if (!o || !o->activeInHierarchy()) {
    wasShown_ = false;
    return;
  }
  const std::string* text = textOf(*o);
  if (!wasShown_ || (text && *text != lastText_)) {
    wasShown_ = true;
    shownFor_ = 0.0f;
    if (text) lastText_ = *text;
    return;
  }
  shownFor_ += runtime().time().deltaTime();
  if (shownFor_ >= seconds) {
    o->setActive(false);
    wasShown_ = false;
  }
}

void ShownFor::reflect(ClassBuilder<ShownFor>& b) { b.field("target", &ShownFor::target).field("seconds", &ShownFor::seconds); }

}  // namespace eng
