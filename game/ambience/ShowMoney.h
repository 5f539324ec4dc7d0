#pragma once
// The effect showcase: four controls each show one effect and hide the rest, the chosen label red
// and the others dark grey; a toggle switches the wind zone.
#include <vector>

#include "engine/math/Types.h"
#include "engine/ui/Text.h"
#include "game/Script.h"

namespace game {

class ShowMoney : public Component {
 public:
  std::vector<Ref<SceneObject>> effects;
  std::vector<Ref<eng::Text>> buttonText;
  Ref<SceneObject> objWindzone;

  void ShowEffect1() { showEffect(0); }
  void ShowEffect2() { showEffect(1); }
  void ShowEffect3() { showEffect(2); }
  void ShowEffect4() { showEffect(3); }
  void SwitchWindzone(bool Selected);

  static void reflect(ClassBuilder<ShowMoney>& b);

 private:
  void showEffect(std::size_t i);
  void HideVFX();
  void ResetTextColor();

  eng::Color defaultColor{50.0f / 255, 50.0f / 255, 50.0f / 255, 1};
};

}  // namespace game
