/*
 * Declares the ambience registration call without pulling in the engine's Runtime header.
 */
#pragma once
namespace eng {
class Runtime;
}
namespace game {
void installAmbience(eng::Runtime& runtime);
}  // namespace game
