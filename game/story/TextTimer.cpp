/*
 * Sets both timers at once in onStart, so the 10 s count from the start and leave the label 8 s on
 * view. Showing enables only the label component; the end destroys the whole Txt object.
 */
#include "game/story/TextTimer.h"

#include "engine/ui/Text.h"

namespace game {

void TextTimer::onStart() {
  invoke("Txttrue", 2.0);
  DestroiTXT();
}

void TextTimer::Txttrue() { Txt->getComponent<eng::TextMeshLabel>()->setEnabled(true); }

void TextTimer::DestroiTXT() { destroy(*Txt, 10.0); }

void TextTimer::reflect(ClassBuilder<TextTimer>& b) {
  b.field("Txt", &TextTimer::Txt);
  b.op("Txttrue", &TextTimer::Txttrue).op("DestroiTXT", &TextTimer::DestroiTXT);
}

}  // namespace game
