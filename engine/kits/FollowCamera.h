#pragma once
// A chase camera: after every update of the frame it sits `distance` behind and `height` above its
// target's heading and looks at the target's pivot (the target's position plus `targetOffset` in the
// target's frame). `damping` eases it there (per second; 0 snaps). Switching it on snaps it, unless
// another camera was being looked through: then the view glides over from that camera's placement
// (switched on beside the player's camera, or a vehicle's camera switched off just before the
// player's comes back). A glide over more than 40 m is a cut.
// A drag turns the chase view around the target: the `turnAxisName` axis (read through the axis hook)
// x `turnSpeed` degrees a frame, kept while the target turns; with no drag it swings back behind.
// With `orbit` set, the chase camera works with that orbit rig: while it follows the rig's own target
// (the player on foot) the rig places the view, so the player turns it by touch; while it follows
// anything else (the car the player got into) it chases that, turned by the rig's drag. The first
// switch-on places the camera once and starts the rig from there, and the rig runs exactly while the
// chase camera is on (scripts and vehicles keep switching the chase camera or hiding its object, and
// the rig follows suit). A change of target glides over `handOverTime` seconds.
#include <cstdint>
#include <string>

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
  std::string turnAxisName;  // empty: only an orbit rig's drag turns the chase view
  float turnSpeed = 1.0f;
  float handOverTime = 0.6f;

  // Where the camera is headed this frame, or false without a target.
  bool desiredPlacement(Vec3& position, Vec3& pivot) const;
  // Degrees the drag has turned the chase view away from behind the target.
  float turn() const { return turn_; }
  // A glide from another placement is under way.
  bool handingOver() const { return glide_ < 1.0f; }

  static void reflect(ClassBuilder<FollowCamera>& b);

 protected:
  void onEnable() override;
  void onDisable() override;
  void lateUpdate() override;

 private:
  bool onFoot() const;
  void place();
  void chase();
  void readTurn();
  void startGlide(Vec3 position, Quat rotation);

  bool snap_ = true;
  bool handedOver_ = false;  // the rig has been started once
  Ref<SceneObject> followed_;  // the target of the last placement
  float turn_ = 0.0f;
  float rigYaw_ = 0.0f;  // the rig's yaw at the last placement, to read its drag as a change
  float glide_ = 1.0f;   // 0..1 of the way from glideFrom to where the camera is headed
  Vec3 glideFromPosition_{0.0f};
  Quat glideFromRotation_ = identityQuat();
  // The vehicle camera switched off in a frame, kept for the run: the player's camera coming back
  // finds it without a search over every follow camera.
  struct HandOver {
    std::uint64_t frame = 0;  // 1 + the frame it went off in
    Ref<FollowCamera> camera;
  };
  Vec3 offPosition_{0.0f};
  Quat offRotation_ = identityQuat();
};

}  // namespace eng
