#pragma once
// Puts its object under another object of the scene when the scene starts, at a placement relative to
// it, so a level part kept in its own file can still ride on an object that another file owns (a
// passenger on the player, a lamp on a car). Scene data: "parent" (object), "localPosition",
// "localEuler" (degrees). With no parent it leaves the object where it is.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Types.h"

namespace eng {

class AttachTo : public Component {
 public:
  Ref<SceneObject> parent;
  Vec3 localPosition{0.0f};
  Vec3 localEuler{0.0f};

  static void reflect(ClassBuilder<AttachTo>& b);

 protected:
  // At start rather than at creation: the scene's objects are all in place and none is being walked.
  void onStart() override;
};

}  // namespace eng
