#pragma once
namespace eng {
class Runtime;
// Registers the navigation components and adds the navigation-mesh subsystem (called by
// installPhysics, as both live in the physics library).
void installNavigation(Runtime& runtime);
}  // namespace eng
