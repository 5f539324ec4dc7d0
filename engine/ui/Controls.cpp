/*
 * Turns a viewer's press into calls. press() asks pressBlocker() first and then hands over to the
 * control's own onPress(). A Button runs its bindings and then its listeners; a Toggle flips isOn
 * through setIsOn(), which does the same, but only on a real change. Listener calls go through the
 * runtime's guard.
 */
#include "engine/ui/Controls.h"

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/ui/Text.h"

namespace eng {

std::string UiControl::pressBlocker() const {
  if (!object().activeInHierarchy()) return "its object is hidden";
  if (!enabled()) return "the control is switched off";
  // The walk starts at the control's own object, so a canvas beside the control counts too, and
  // one switched-off canvas at any level blocks the press.
  for (const SceneObject* o = &object(); o; o = o->parent())
    for (const Canvas* c : o->getComponents<Canvas>())
      if (!c->enabled()) return "the canvas on \"" + o->path() + "\" is switched off";
  if (!interactable) return "it is not interactable";
  return {};
}

bool UiControl::press() {
  if (!canPress()) return false;
  if (runtime().trace().active()) runtime().trace().emit("control pressed", {{"object", object().path()}});
  onPress();
  return true;
}

void UiControl::checkKeys(std::vector<std::string>& problems) const {
  for (const auto& k : keys)
    if (!keyFromName(k)) problems.push_back("\"keys\" names the unknown key \"" + k + "\" (names such as \"Escape\", \"E\", \"GamepadY\")");
}

void Button::onPress() {
  // The bindings are copied: a bound operation may rewrite this control's list.
  const auto bindings = onClick;
  for (const auto& b : bindings) invokeBinding(runtime(), b, object());
  listeners_.callAll([this](auto&& call) { runtime().guard(this, "click listener", call); });
}

void Button::reflect(ClassBuilder<Button>& b) {
  b.field("interactable", &Button::interactable)
      .field("onClick", &Button::onClick)
      .field("keys", &Button::keys)
      .field("repeat", &Button::repeat);
  b.check(&Button::checkKeys);
}

void Toggle::setIsOn(bool on) {
  if (on == isOn) return;
  // Stored before anything is called, so bindings and listeners that read isOn see the new value,
  // and one that sets this same value again returns at the check above.
  isOn = on;
  if (runtime().trace().active()) runtime().trace().emit("toggle changed", {{"object", object().path()}, {"isOn", on}});
  const auto bindings = onValueChanged;
  for (const auto& b : bindings) invokeBinding(runtime(), b, object(), &on);
  listeners_.callAll([this](auto&& call) { runtime().guard(this, "value listener", call); }, on);
}

void Toggle::onPress() { setIsOn(!isOn); }

void Toggle::reflect(ClassBuilder<Toggle>& b) {
  b.field("interactable", &Toggle::interactable)
      .field("isOn", &Toggle::isOn)
      .field("onValueChanged", &Toggle::onValueChanged)
      .field("keys", &Toggle::keys);
  b.check(&Toggle::checkKeys);
  b.op("setIsOn", &Toggle::setIsOn);
}

}  // namespace eng
