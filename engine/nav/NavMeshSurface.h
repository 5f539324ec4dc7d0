#pragma once
// Marks a part of the loaded scenes that the navigation mesh is built from: when any active surface
// exists (there may be several, in several scenes), only the static solid colliders on surface
// objects and their descendants are walkable geometry; otherwise every static solid collider is.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace eng {

class NavMeshSurface : public Component {
 public:
  static void reflect(ClassBuilder<NavMeshSurface>&) {}
};

}  // namespace eng
