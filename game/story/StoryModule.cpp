#include "game/story/StoryModule.h"

#include "engine/core/Runtime.h"

namespace game {

void installStory(eng::Runtime& runtime) { (void)runtime; }

}  // namespace game
