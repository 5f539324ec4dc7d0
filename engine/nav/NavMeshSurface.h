#pragma once
// Marks the part of a scene that the navigation mesh is built from: when any active surface
// exists, only the static solid box colliders on surface objects and their descendants are
// walkable geometry; otherwise every static solid box collider is.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace eng {

class NavMeshSurface : public Component {
 public:
  static void reflect(ClassBuilder<NavMeshSurface>&) {}
};

}  // namespace eng
