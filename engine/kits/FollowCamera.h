#pragma once
// A chase camera: after every update of the frame it sits `distance` behind and `height` above its
// target's heading and looks at the target's pivot (the target's position plus `targetOffset` in the
// target's frame). `damping` eases it there (per second; 0 snaps). Switching it on snaps it.
// With `orbit` set, the chase camera hands the placement to that orbit rig instead, so the player
// turns the view by touch: the first switch-on places the camera once and starts the rig from there, and
// the rig runs exactly while the chase camera is on (scripts and vehicles keep switching the chase
// camera or hiding its object, and the rig follows suit).
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/kits/OrbitCameraRig.h"
#include "engine/math/Types.h"

namespace eng {

class FollowCamera : public Component {
 public:
  Ref<SceneObject> target;
  Vec3 targetOffset{0.0f};
  float distance = 6.0f;
  float height = 2.5f;
  float damping = 5.0f;
  Ref<OrbitCameraRig> orbit;

  // Where the camera is headed this frame, or false without a target.
  bool desiredPlacement(Vec3& position, Vec3& pivot) const;

  static void reflect(ClassBuilder<FollowCamera>& b);

 protected:
  void onEnable() override;
  void onDisable() override;
  void lateUpdate() override;

 private:
  void place();

  bool snap_ = true;
  bool handedOver_ = false;  // the rig has been started once
};

}  // namespace eng
