#include "game/story/StoryModule.h"

#include "engine/core/Runtime.h"
#include "game/story/TextConsoleSimulator.h"
#include "game/story/TextScript.h"
#include "game/story/TextTimer.h"
#include "game/story/Timeing.h"

namespace game {

void installStory(eng::Runtime& runtime) {
  auto& r = runtime.registry();
  r.add<Timeing>("Timeing");
  r.add<TextTimer>("TextTimer");
  r.add<TextConsoleSimulator>("TextConsoleSimulator");
  r.add<TextScript>("TextScript");
}

}  // namespace game
