/*
 * Declares the camera registration call, needing only Runtime's name here.
 */
#pragma once
namespace eng {
class Runtime;
}
namespace game {
void installCamera(eng::Runtime& runtime);
}  // namespace game
