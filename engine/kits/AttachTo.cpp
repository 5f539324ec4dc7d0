/*
 * Reparents the object once at start, then sets its local position and angles, in that order
 * because both are measured from the new parent.
 */
#include "engine/kits/AttachTo.h"

#include "engine/core/SceneObject.h"

namespace eng {

void AttachTo::onStart() {
  SceneObject* to = parent.get();
  if (!to) return;
  object().setParent(to, false);
  object().setLocalPosition(localPosition);
  object().setLocalEulerAngles(localEuler);
}

void AttachTo::reflect(ClassBuilder<AttachTo>& b) {
  b.field("parent", &AttachTo::parent).field("localPosition", &AttachTo::localPosition).field("localEuler", &AttachTo::localEuler);
}

}  // namespace eng
