/*
 * Turns a screen press into one poll's worth of input. Press only marks the shared Source as
 * pending; the next poll sets the key or the button and clears the mark. onEnable creates and adds
 * the Source, so a Press before that does nothing.
 */
#include "game/flow/InputButton.h"

#include <optional>

#include "engine/input/Input.h"

namespace game {

class InputButton::Source final : public eng::InputSource {
 public:
  std::string button;
  std::optional<eng::Key> key;
  bool pending = false;

  // Two presses before one poll count as one; a press between each pair of polls keeps the input
  // down.
  void poll(eng::InputState& next) override {
    if (!pending) return;
    if (key) next.keys.set(std::size_t(*key));
    else next.buttons.insert(button);
    pending = false;
  }
};

void InputButton::onEnable() {
  eng::Input* in = eng::Input::of(runtime());
  if (!in) return;
  if (!source_) source_ = std::make_shared<Source>();
  source_->key = key.empty() ? std::nullopt : eng::keyFromName(key);  // once, not per press
  in->addSource(source_);
}

void InputButton::onDisable() {
  if (!source_) return;
  // Drops a press not yet polled, so it cannot fire after a later onEnable.
  source_->pending = false;
  if (eng::Input* in = eng::Input::of(runtime())) in->removeSource(source_.get());
}

void InputButton::onDestroy() { onDisable(); }

void InputButton::Press() {
  if (!source_) return;
  source_->button = button;
  source_->pending = true;
}

void InputButton::checkKey(std::vector<std::string>& problems) const {
  // An unknown name leaves the Source without a key, and poll would then press `button` instead.
  if (!key.empty() && !eng::keyFromName(key))
    problems.push_back("InputButton's \"key\" names the unknown key \"" + key + "\" (names such as \"R\", \"Space\")");
}

void InputButton::reflect(ClassBuilder<InputButton>& b) {
  b.field("button", &InputButton::button).field("key", &InputButton::key).op("Press", &InputButton::Press);
  b.check(&InputButton::checkKey);
}

}  // namespace game
