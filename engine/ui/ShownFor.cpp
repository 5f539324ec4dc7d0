#include "engine/ui/ShownFor.h"

#include <functional>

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
  const std::string* text = o ? textOf(*o) : nullptr;
  // An empty text is nothing on screen: its count starts with the first words.
  if (!o || !o->activeInHierarchy() || (text && text->empty())) {
    wasShown_ = false;
    return;
  }
  const std::size_t hash = text ? std::hash<std::string>{}(*text) : 0;
  if (!wasShown_ || hash != lastText_) {
    wasShown_ = true;
    shownFor_ = 0.0f;
    lastText_ = hash;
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
