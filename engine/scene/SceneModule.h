#pragma once
namespace eng {
class Runtime;
// Gives the runtime its scene manager, reading the data directory of the runtime's settings.
void installScenes(Runtime& runtime);
}  // namespace eng
