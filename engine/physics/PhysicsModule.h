#pragma once
namespace eng {
class Runtime;
void installPhysics(Runtime& runtime);
}  // namespace eng
