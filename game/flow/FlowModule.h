/*
 * Declares the registration call for the flow components; eng::Runtime needs only a forward
 * declaration here.
 */
#pragma once
namespace eng {
class Runtime;
}
namespace game {
void installFlow(eng::Runtime& runtime);
}  // namespace game
