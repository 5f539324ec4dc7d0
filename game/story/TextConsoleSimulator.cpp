/*
 * Reveals a label's text by raising its visible-character limit from a routine. ChangeText
 * replaces only the text; CarutStart begins a new count from zero, and CarutStop ends whatever is
 * running. Start numbers in reveals_ let a new routine retire older ones.
 */
#include "game/story/TextConsoleSimulator.h"

#include <algorithm>

namespace game {

void TextConsoleSimulator::onCreate() { m_TextComponent = object().getComponent<eng::TextMeshLabel>(); }

void TextConsoleSimulator::ChangeText(const std::string& text) { m_TextComponent->setText(text); }

// Leaves an earlier reveal running for the moment; the new routine stops it after its own short
// wait.
void TextConsoleSimulator::CarutStart() {
  const std::uint64_t order = ++revealsStarted_;
  const eng::RoutineId id = startRoutine(reveal(order));
  if (id != 0) reveals_.emplace_back(order, id);
}

void TextConsoleSimulator::CarutStop() {
  stopAllRoutines();
  reveals_.clear();
}

Routine TextConsoleSimulator::reveal(std::uint64_t order) {
  co_await eng::wait(0.001);

  // Only the newest reveal drives the label.
  for (const auto& [started, id] : reveals_)
    if (started < order) stopRoutine(id);
  std::erase_if(reveals_, [order](const auto& r) { return r.first < order; });

  // Counted in rendered frames, whatever the time scale, with the float's own rounding.
  float counter = 0.0f;
  // Has no end of its own: the limit keeps growing past the text's length until a newer reveal or
  // CarutStop stops the routine.
  for (;;) {
    m_TextComponent->setMaxVisibleCharacters(int(counter));
    counter += 0.1f;
    co_await eng::nextFrame();
  }
}

void TextConsoleSimulator::reflect(ClassBuilder<TextConsoleSimulator>& b) {
  b.op("ChangeText", &TextConsoleSimulator::ChangeText);
  b.op("CarutStart", &TextConsoleSimulator::CarutStart);
  b.op("CarutStop", &TextConsoleSimulator::CarutStop);
}

}  // namespace game
