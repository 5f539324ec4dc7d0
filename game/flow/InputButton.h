#pragma once
// An on-screen button that stands in for a named input button: `Press` (bound to a control) holds
// `button` down for the next frame, so a controller that reads buttonDown("Jump") sees a tap of the
// screen's Jump button as it sees the Space key.
#include <memory>
#include <string>

#include "game/Script.h"

namespace game {

class InputButton : public Component {
 public:
  std::string button = "Jump";

  void Press();

  static void reflect(ClassBuilder<InputButton>& b);

 protected:
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  class Source;
  std::shared_ptr<Source> source_;
};

}  // namespace game
