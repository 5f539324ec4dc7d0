/*
 * Declares the one call that registers the vehicle components.
 */
#pragma once
namespace eng {
class Runtime;
}
namespace game {
void installVehicles(eng::Runtime& runtime);
}  // namespace game
