/*
 * Declares the function that registers the rides, with `eng::Runtime` only forward-declared.
 */
#pragma once
namespace eng {
class Runtime;
}
namespace game {
void installRides(eng::Runtime& runtime);
}  // namespace game
