#pragma once
// The walking character: a Rigidbody with a CapsuleCollider (feet at the object's origin), driven by
// move() once per fixed step. It turns toward the move vector, walks at moveSpeed, checks the ground
// by a ray from the feet, jumps, crouches (the capsule shrinks), and sets the parameters of an
// Animator on its object when that animator's controller has them: bools "OnGround", "Crouch",
// floats "Forward", "Turn", "Jump".
//
// In water (a WaterVolume's trigger) deeper than `swimDepth` below the surface it swims: no gravity,
// buoyancy lifts it to `swimDepth` below the surface, it moves at `swimSpeed`, does not jump or
// crouch, is not grounded, and sets the animator's bool "Swiming" when it starts and stops (only
// then, so scripts may set it too). It wades out again once less than `swimDepth` - 0.25 deep.
//
// Derived classes extend it: ProgressStepCycle runs once per move() while not crouching, with the
// length of that move vector (0 at rest). A derived onStart or fixedUpdate must call the base one.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Reflection.h"
#include "engine/math/Types.h"
#include "engine/physics/WaterVolume.h"

namespace eng {

class Rigidbody;
class CapsuleCollider;
class Animator;
class Collider;

class ThirdPersonController : public Component {
 public:
  // Gait, both 1 unless scene data or a script changes them. The animation multiplier scales the
  // playback speed of the animator on its object while the character is on the ground.
  float m_MoveSpeedMultiplier = 1.0f;
  float m_AnimSpeedMultiplier = 1.0f;

  float moveSpeed = 4.0f;               // units per second at full forward move, before the multiplier
  float movingTurnSpeed = 360.0f;       // degrees per second per radian of heading error, moving
  float stationaryTurnSpeed = 180.0f;   // the same, standing
  float jumpPower = 6.0f;               // take-off speed
  float gravityMultiplier = 2.0f;       // extra gravity while airborne
  float groundCheckDistance = 0.2f;     // below the feet
  float crouchHeightFactor = 0.5f;      // capsule height and centre while crouching
  float crouchSpeedFactor = 0.5f;
  float swimSpeed = 2.0f;               // units per second at full forward move, before the multiplier
  float swimDepth = 1.2f;               // feet this far below the surface: swimming
  float buoyancy = 10.0f;               // upward acceleration toward the swimming depth, units/s²

  // Drives the character for this fixed step. `move` is in world space; longer than 1 is clamped.
  void move(Vec3 move, bool crouch, bool jump);

  bool isGrounded() const { return grounded_; }  // the last ground check's result
  bool crouching() const { return crouching_; }
  float forwardAmount() const { return forward_; }
  float turnAmount() const { return turn_; }  // radians of heading error, signed
  Vec3 groundNormal() const { return groundNormal_; }
  bool swimming() const { return swimming_; }

  static void reflect(ClassBuilder<ThirdPersonController>& b);

 protected:
  virtual void ProgressStepCycle(float speed) {}

  void onStart() override;
  void onDisable() override;
  void fixedUpdate() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

  Rigidbody* rigidbody() const;
  CapsuleCollider* capsule() const;

 private:
  void checkGround();
  bool waterSurface(float& surfaceY);
  void updateSwimming();
  void swim(Rigidbody* rb, float dt);
  void updateCrouch(bool crouch);
  bool blockedAbove(const CapsuleCollider& cap) const;
  void updateAnimator(float verticalSpeed);
  void setBoolParam(Animator& a, const char* name, bool v);
  void setFloatParam(Animator& a, const char* name, float v);

  WaterContacts waters_;
  bool swimming_ = false;
  bool grounded_ = false;
  bool crouching_ = false;
  bool driven_ = false;  // move() ran since the last fixedUpdate
  float forward_ = 0.0f;
  float turn_ = 0.0f;
  Vec3 groundNormal_{0, 1, 0};
  float standHeight_ = 0.0f;
  Vec3 standCenter_{0.0f};
};

// Feeds a ThirdPersonController on its object from the input: "Horizontal" and "Vertical" relative
// to the first of `views` that is shown, else to the camera tagged "MainCamera" (world axes without
// one), "Jump" and crouch on key C. A character that the main camera does not follow (the
// home-coming's swimmer) lists the cameras it is seen through, so the keys steer by the picture.
// With `controls` set, the keys and sticks count only while that object (the on-screen controls a
// story shows when it gives the player control) is shown; until then the character stands.
class ThirdPersonUserControl : public Component {
 public:
  Ref<SceneObject> controls;
  std::vector<Ref<SceneObject>> views;

  static void reflect(ClassBuilder<ThirdPersonUserControl>& b);

 protected:
  void update() override;
  void fixedUpdate() override;

 private:
  bool inControl() const;

  bool jumpPending_ = false;
  std::uint64_t jumpFrame_ = ~std::uint64_t(0);  // frame whose jump press was already taken
};

}  // namespace eng
