/*
 * Declares the economy's registration call; a forward declaration of eng::Runtime is enough for a
 * reference parameter.
 */
#pragma once
namespace eng {
class Runtime;
}
namespace game {
void installEconomy(eng::Runtime& runtime);
}  // namespace game
