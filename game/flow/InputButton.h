#pragma once
// An on-screen button that stands in for a named input button: `Press` (bound to a control) holds
// `button` down for the next frame, so a controller that reads buttonDown("Jump") sees a tap of the
// screen's Jump button as it sees the Space key. With `key` it holds that key instead (the helicopter
// climbs on "R"); on a control that repeats while held, the input stays down as long as the finger.
#include <memory>
#include <string>
#include <vector>

#include "game/Script.h"

namespace game {

class InputButton : public Component {
 public:
  std::string button = "Jump";
  std::string key;  // "R": a key held instead of the button

  void Press();

  static void reflect(ClassBuilder<InputButton>& b);

 protected:
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  void checkKey(std::vector<std::string>& problems) const;

  class Source;
  std::shared_ptr<Source> source_;
};

}  // namespace game
