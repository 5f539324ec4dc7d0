#pragma once
// The aeroplane set: a simple flight model on the Rigidbody, and the parts around it that scripts
// switch on and off while the aeroplane is flown. The controller flies on the inputs it was given
// since its last step; without new inputs (the user control off) the sticks centre and the engine
// winds down. A kinematic body holds the aeroplane still: the controller then leaves it alone.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Types.h"

namespace eng {

class AeroplaneController : public Component {
 public:
  float maxThrust = 12.0f;          // forward acceleration at full throttle, units per second squared
  float throttleChangeSpeed = 0.5f; // throttle travel per second at full throttle input
  float lift = 0.012f;              // lift acceleration per (forward speed)^2
  float maxLiftFactor = 2.0f;       // lift is capped at this many times gravity
  float dragCoefficient = 0.02f;    // per second, times the speed
  float airBrakeDrag = 0.3f;        // added while the air brakes are out
  float pitchRate = 60.0f;          // degrees per second at full input
  float rollRate = 90.0f;
  float yawRate = 30.0f;

  // Inputs for the next step: roll, pitch and yaw in -1..1 (positive: roll right, nose up, nose
  // right), throttle input in -1..1 (moves the throttle lever), air brakes.
  void move(float roll, float pitch, float yaw, float throttleInput, bool airBrakes);

  float throttle() const { return throttle_; }  // 0..1
  float forwardSpeed() const { return forwardSpeed_; }
  float rollInput() const { return roll_; }
  float pitchInput() const { return pitch_; }
  float yawInput() const { return yaw_; }
  bool airBrakes() const { return airBrakes_; }

  static void reflect(ClassBuilder<AeroplaneController>& b);

 protected:
  void fixedUpdate() override;

 private:
  float roll_ = 0, pitch_ = 0, yaw_ = 0, throttleInput_ = 0;
  bool airBrakes_ = false;
  bool fed_ = false;  // move() since the last step
  float throttle_ = 0.0f;
  float forwardSpeed_ = 0.0f;
};

// Feeds the AeroplaneController on its object from four input axes and a button, only while it is
// enabled: roll "Horizontal", pitch "Vertical", yaw "Mouse X", throttle "Mouse Y", air brakes
// "Fire1". The axis names are scene data. Yaw can come from two held keys as well (`yawLeftKey`,
// `yawRightKey`, key names), so the drag that yaws by default can be left to the view instead.
class AeroplaneUserControl4Axis : public Component {
 public:
  std::string rollAxis = "Horizontal";
  std::string pitchAxis = "Vertical";
  std::string yawAxis = "Mouse X";
  std::string throttleAxis = "Mouse Y";
  std::string airBrakeButton = "Fire1";
  std::string yawLeftKey, yawRightKey;

  static void reflect(ClassBuilder<AeroplaneUserControl4Axis>& b);

 protected:
  void fixedUpdate() override;

 private:
  void checkKeys(std::vector<std::string>& problems) const;
};

// Turns the control surfaces (child objects, each optional) after the controller's inputs while
// enabled: ailerons about their x axis opposite to each other, the elevator about x, the rudder
// about y, up to `maxDeflection` degrees, eased by `smoothing` per second.
class AeroplaneControlSurfaceAnimator : public Component {
 public:
  Ref<SceneObject> leftAileron;
  Ref<SceneObject> rightAileron;
  Ref<SceneObject> elevator;
  Ref<SceneObject> rudder;
  float maxDeflection = 25.0f;
  float smoothing = 5.0f;

  float aileronAngle() const { return aileron_; }
  float elevatorAngle() const { return elevator_; }
  float rudderAngle() const { return rudder_; }

  static void reflect(ClassBuilder<AeroplaneControlSurfaceAnimator>& b);

 protected:
  void onStart() override;
  void update() override;

 private:
  float aileron_ = 0, elevator_ = 0, rudder_ = 0;
  Quat rest_[4] = {identityQuat(), identityQuat(), identityQuat(), identityQuat()};
};

// The engine sound's pitch and volume from throttle and speed, while enabled. The volume goes to the
// AudioSource on the same object, when there is one; the pitch is there for a mixer that can bend it.
class AeroplaneAudio : public Component {
 public:
  float idlePitch = 0.6f;
  float fullPitch = 1.6f;
  float speedForFullPitch = 60.0f;
  float idleVolume = 0.4f;

  float enginePitch() const { return pitch_; }
  float engineVolume() const { return volume_; }

  static void reflect(ClassBuilder<AeroplaneAudio>& b);

 protected:
  void update() override;

 private:
  float pitch_ = 0.0f;
  float volume_ = 0.0f;
};

// Raises the gear above `raiseAltitude` over the ground while climbing and lowers it below
// `lowerAltitude`, while enabled. `gear` (optional) is shown while the gear is down.
class LandingGear : public Component {
 public:
  float raiseAltitude = 20.0f;
  float lowerAltitude = 15.0f;
  Ref<SceneObject> gear;

  bool gearDown() const { return down_; }

  static void reflect(ClassBuilder<LandingGear>& b);

 protected:
  void update() override;

 private:
  bool down_ = true;
};

}  // namespace eng
