/*
 * Registers the navigation components and their mesh subsystem with a runtime.
 */
#include "engine/nav/NavModule.h"

#include "engine/core/Runtime.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/nav/NavMeshWorld.h"

namespace eng {

void installNavigation(Runtime& runtime) {
  runtime.registry().add<NavMeshAgent>("NavMeshAgent");
  runtime.registry().add<NavMeshSurface>("NavMeshSurface");
  // A repeated call keeps the mesh world already there.
  if (!NavMeshWorld::of(runtime)) runtime.addSubsystem<NavMeshWorld>(runtime);
}

}  // namespace eng
