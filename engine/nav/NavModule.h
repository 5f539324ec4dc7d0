#pragma once
namespace eng {
class Runtime;
// Registers the navigation components and adds the navigation-mesh subsystem. Navigation stands on
// physics (its agents and bakes read the colliders), so the application installs it after physics.
void installNavigation(Runtime& runtime);
}  // namespace eng
