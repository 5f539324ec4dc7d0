/*
 * Counts the game time its target has stood on screen with unchanged words, and deactivates it
 * when the count reaches `seconds`.
 */
#include "engine/ui/ShownFor.h"

#include <functional>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"

namespace eng {

void ShownFor::onStart() {
  if (const SceneObject* o = target.get()) {
    text_ = o->getComponent<Text>();
    if (!text_) label_ = o->getComponent<TextMeshLabel>();
  }
}

const std::string* ShownFor::text() const {
  if (const Text* t = text_.get()) return &t->getText();
  if (const TextMeshLabel* l = label_.get()) return &l->getText();
  return nullptr;
}

void ShownFor::update() {
  SceneObject* o = target.get();
  const std::string* words = o ? text() : nullptr;
  // An empty text is nothing on screen: its count starts with the first words.
  if (!o || !o->activeInHierarchy() || (words && words->empty())) {
    wasShown_ = false;
    return;
  }
  // A target with neither kind of text hashes as 0 throughout, so only its activity restarts the
  // count.
  const std::size_t hash = words ? std::hash<std::string>{}(*words) : 0;
  if (!wasShown_ || hash != lastText_) {
    wasShown_ = true;
    shownFor_ = 0.0f;
    lastText_ = hash;
    return;
  }
  shownFor_ += runtime().time().deltaTime();
  if (shownFor_ >= seconds) {
    o->setActive(false);
    // Without this, a target shown again before the next update would still carry the full count
    // and be hidden at once.
    wasShown_ = false;
  }
}

void ShownFor::reflect(ClassBuilder<ShownFor>& b) { b.field("target", &ShownFor::target).field("seconds", &ShownFor::seconds); }

}  // namespace eng
