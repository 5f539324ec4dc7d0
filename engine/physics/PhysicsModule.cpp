#include "engine/physics/PhysicsModule.h"

#include "engine/core/Runtime.h"

namespace eng {

void installPhysics(Runtime& runtime) { (void)runtime; }

}  // namespace eng
