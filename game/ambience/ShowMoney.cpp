/*
 * Each selection first hides every effect and greys every label, then shows and reddens the chosen
 * pair, so the previous choice need not be remembered.
 */
#include "game/ambience/ShowMoney.h"

#include <fmt/format.h>

namespace game {

void ShowMoney::showEffect(std::size_t i) {
  HideVFX();
  ResetTextColor();
  // The zero-based index must exist in both lists: ShowEffect4 passes 3, needs four entries in
  // each, and is logged as 4. On failure everything stays hidden and grey.
  if (i >= effects.size() || i >= buttonText.size()) {
    debugLog().error(fmt::format("ShowMoney on \"{}\": no effect or label {}", object().path(), i + 1), &object());
    return;
  }
  show(effects[i]);
  buttonText[i]->setColor({1, 0, 0, 1});
}

void ShowMoney::SwitchWindzone(bool Selected) { objWindzone->setActive(Selected); }

void ShowMoney::HideVFX() {
  for (const auto& e : effects) hide(e);
}

void ShowMoney::ResetTextColor() {
  for (const auto& t : buttonText) t->setColor(defaultColor);
}

void ShowMoney::reflect(ClassBuilder<ShowMoney>& b) {
  b.field("effects", &ShowMoney::effects)
      .field("buttonText", &ShowMoney::buttonText)
      .field("objWindzone", &ShowMoney::objWindzone)
      .state("defaultColor", &ShowMoney::defaultColor)
      .op("ShowEffect1", &ShowMoney::ShowEffect1)
      .op("ShowEffect2", &ShowMoney::ShowEffect2)
      .op("ShowEffect3", &ShowMoney::ShowEffect3)
      .op("ShowEffect4", &ShowMoney::ShowEffect4)
      .op("SwitchWindzone", &ShowMoney::SwitchWindzone);
}

}  // namespace game
