/*
 * Maps story numbers to dialogue lines, passing text to textConsole and then replaying the panel's
 * "Visable 0" animation. Numbers without a case change nothing.
 */
#include "game/story/TextScript.h"

#include "engine/anim/Animator.h"

namespace game {

void TextScript::Button(int TextNumber) {
  switch (TextNumber) {
    case 1:
      textConsole->ChangeText("Let's go home");
      textConsole->CarutStart();
      showPanel();
      // The first line stays for 5.5 s, then Talk2 replaces it and restarts the reveal from zero.
      invoke("Talk2", 5.5);
      break;
    case 2:
      textConsole->ChangeText("No No No");
      textConsole->CarutStart();
      showPanel();
      break;
    // No reveal is started here, so the label keeps its current visible-character limit, or
    // follows a reveal that is still running.
    case 3:
      textConsole->ChangeText("Bring owl to Diana");
      showPanel();
      break;
    default:
      break;
  }
}

void TextScript::Talk2() {
  textConsole->ChangeText("No No No");
  textConsole->CarutStart();
  showPanel();
}

void TextScript::func1(int number) {
  switch (number) {
    case 0:
      textConsole->ChangeText(
          "Hello, this is Diana. Please come here quickly, near the red bridge. Something happened. Please hurry "
          "up!");
      showPanel();
      break;
    // Shows the panel again with whatever text the label already holds.
    case 1:
      showPanel();
      break;
    default:
      break;
  }
}

void TextScript::showPanel() { TextPanel->getComponent<eng::Animator>()->play("Visable 0"); }

void TextScript::reflect(ClassBuilder<TextScript>& b) {
  b.field("textConsole", &TextScript::textConsole).field("TextPanel", &TextScript::TextPanel);
  b.op("Button", &TextScript::Button).op("Talk2", &TextScript::Talk2).op("func1", &TextScript::func1);
}

}  // namespace game
