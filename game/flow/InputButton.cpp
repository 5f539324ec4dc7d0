#include "game/flow/InputButton.h"

#include "engine/input/Input.h"

namespace game {

class InputButton::Source final : public eng::InputSource {
 public:
  std::string button;
  bool pending = false;

  void poll(eng::InputState& next) override {
    if (!pending) return;
    next.buttons.insert(button);
    pending = false;
  }
};

void InputButton::onEnable() {
  eng::Input* in = eng::Input::of(runtime());
  if (!in) return;
  if (!source_) source_ = std::make_shared<Source>();
  in->addSource(source_);
}

void InputButton::onDisable() {
  if (!source_) return;
  source_->pending = false;
  if (eng::Input* in = eng::Input::of(runtime())) in->removeSource(source_.get());
}

void InputButton::onDestroy() { onDisable(); }

void InputButton::Press() {
  if (!source_) return;
  source_->button = button;
  source_->pending = true;
}

void InputButton::reflect(ClassBuilder<InputButton>& b) {
  b.field("button", &InputButton::button).op("Press", &InputButton::Press);
}

}  // namespace game
