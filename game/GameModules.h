#pragma once
namespace eng {
class Runtime;
}
namespace game {
// Registers every game component class.
void installGame(eng::Runtime& runtime);
}  // namespace game
