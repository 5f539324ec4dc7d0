#pragma once
// The vehicle kit: a car's status, its arcade drive, and getting in and out on foot.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Types.h"

namespace eng {

class AudioSource;
class FollowCamera;

class Vehicle : public Component {
 public:
  enum Status : int { EmptyOff = 0, EmptyOn = 1, AI = 2, Player = 3 };
  int status = EmptyOff;

  bool drivenByPlayer() const { return status == Player; }

  static void reflect(ClassBuilder<Vehicle>& b) { b.field("status", &Vehicle::status); }
};

// Arcade drive on the car's Rigidbody (or its placement without one): "Vertical" is throttle
// forward and brake / reverse backward, "Horizontal" steers. Drives only while the Vehicle on its
// object has status 3 (the player); otherwise it leaves the body alone. `engineSound` (a looping
// source on the car) runs while the player drives, louder with speed, and stops when the player gets out.
class CarDrive : public Component {
 public:
  Ref<AudioSource> engineSound;
  float maxSpeed = 20.0f;           // units per second forward
  float maxReverseSpeed = 6.0f;
  float acceleration = 8.0f;        // units per second squared at full throttle
  float brakeDeceleration = 16.0f;
  float coastDeceleration = 2.0f;   // without throttle
  float steerRate = 60.0f;          // degrees per second at full lock, at speed

  float speed() const { return speed_; }  // signed, along the car's heading

  static void reflect(ClassBuilder<CarDrive>& b);

 protected:
  void fixedUpdate() override;

 private:
  void runEngine(bool driven);

  float speed_ = 0.0f;
};

// On the player on foot. EnterExit (bind it to a button) gets into the nearest active car tagged
// with one of `carTags` (the player's and traffic cars, the race car) that carries a Vehicle,
// within `radius` of the player: the player's body is hidden, the
// car's status becomes 3 and the follow camera targets the car. Called again, it gets out: the car's
// status becomes 1, the body reappears at `exitOffset` in the car's frame (beside the driver's door)
// and the camera targets the body again.
class CarEntry : public Component {
 public:
  std::vector<std::string> carTags{"Vehicle", "RacingCar"};
  float radius = 6.0f;
  Ref<SceneObject> body;               // hidden while driving; empty: this component's object
  Ref<FollowCamera> followCamera;      // empty: the first follow camera in the loaded scenes
  Vec3 exitOffset{-2.0f, 0.0f, 0.0f};  // car's frame, unscaled

  void EnterExit();
  bool driving() const { return inCar_; }
  SceneObject* car() const { return car_.get(); }

  static void reflect(ClassBuilder<CarEntry>& b);

 private:
  SceneObject& bodyObject() const;
  FollowCamera* camera() const;
  void enter();
  void exit();

  Ref<SceneObject> car_;
  bool inCar_ = false;
};

}  // namespace eng
