#pragma once
// The dialogue script: picks a story line by number, hands it to the typewriter and shows the panel.
#include "game/Script.h"
#include "game/story/TextConsoleSimulator.h"

namespace game {

class TextScript : public Component {
 public:
  Ref<TextConsoleSimulator> textConsole;
  Ref<SceneObject> TextPanel;

  void Button(int TextNumber);
  void Talk2();
  void func1(int number);

  static void reflect(ClassBuilder<TextScript>& b);

 private:
  void showPanel();
};

}  // namespace game
