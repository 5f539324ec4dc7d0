#pragma once
// The dialogue panel's typewriter: reveals the label's text one character about every ten frames.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/Text.h"
#include "game/Script.h"

namespace game {

class TextConsoleSimulator : public Component {
 public:
  void ChangeText(const std::string& text);
  void CarutStart();
  void CarutStop();

  static void reflect(ClassBuilder<TextConsoleSimulator>& b);

 protected:
  void onCreate() override;

 private:
  Routine reveal(std::uint64_t order);

  Ref<eng::TextMeshLabel> m_TextComponent;
  // Running reveals by start order, so the newest can end the ones started before it.
  std::vector<std::pair<std::uint64_t, eng::RoutineId>> reveals_;
  std::uint64_t revealsStarted_ = 0;
};

}  // namespace game
