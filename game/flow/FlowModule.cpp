#include "game/flow/FlowModule.h"

#include "engine/core/Runtime.h"

namespace game {

void installFlow(eng::Runtime& runtime) { (void)runtime; }

}  // namespace game
