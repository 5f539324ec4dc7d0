/*
 * Loads small aeroplane and helicopter scenes into an engine-only test runtime and checks how they
 * answer scripted input. Scenes are built as JSON, stepped by simulated time, and their components
 * are then fetched by object name. Each test switches a component between enabled and disabled, or
 * a body between kinematic and physical, and compares the motion on either side of the switch.
 * Input stays held between steps, so a part that stands still shows that it ignores the controls,
 * not that the controls went quiet.
 */
#include "engine/kits/Aircraft.h"

#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/kits/Helicopter.h"
#include "engine/math/Euler.h"
#include "engine/physics/Rigidbody.h"
#include "tests/support/TestRuntime.h"

namespace eng {
namespace {

using json = nlohmann::json;

testsupport::TestOptions engineOnly() {
  testsupport::TestOptions o;
  o.withGame = false;
  return o;
}

// Component order matters: PartsFollowTheControllerWhileEnabled patches entries 4 (surface
// animator) and 6 (landing gear) by index. Gravity is off so that an unpowered plane has no
// velocity of its own.
json plane(bool userControl, bool kinematic) {
  return {{"name", "Plane"},
          {"position", {0, 100, 0}},
          {"components",
           {{{"type", "Rigidbody"}, {"isKinematic", kinematic}, {"useGravity", false}},
            {{"type", "BoxCollider"}, {"size", {4, 1, 6}}},
            {{"type", "AeroplaneController"}},
            {{"type", "AeroplaneUserControl4Axis"}, {"enabled", userControl}},
            {{"type", "AeroplaneControlSurfaceAnimator"}},
            {{"type", "AeroplaneAudio"}},
            {{"type", "LandingGear"}}}}};
}

struct AircraftFixture : ::testing::Test {
  testsupport::TestRuntime t{engineOnly()};
  // Must be declared after t, because its initialiser reads the runtime.
  ScriptedInput& input = Input::of(t.rt())->scripted();

  // Throttle open and stick back for a second.
  void fly() {
    // Nothing here releases the axes, so they are still held after fly() returns.
    input.holdAxis("Mouse Y", 1.0f);
    input.holdAxis("Vertical", 1.0f);
    t.run(1.0);
  }
};

TEST_F(AircraftFixture, AnswersInputOnlyWhileItsUserControlIsEnabled) {
  t.load({{"objects", {plane(false, false)}}});
  auto& controller = t.get<AeroplaneController>("Plane");
  const Quat start = t.obj("Plane").rotation();
  fly();
  EXPECT_EQ(controller.throttle(), 0.0f);
  EXPECT_TRUE(sameRotation(t.obj("Plane").rotation(), start));
  EXPECT_NEAR(glm::length(t.get<Rigidbody>("Plane").velocity()), 0.0f, 1e-4f);

  t.get<AeroplaneUserControl4Axis>("Plane").setEnabled(true);
  fly();
  EXPECT_GT(controller.throttle(), 0.4f);
  EXPECT_GT(controller.forwardSpeed(), 1.0f);
  EXPECT_GT(t.obj("Plane").forward().y, 0.5f);  // nose up

  // Switched off again: the sticks centre and the engine winds down.
  t.get<AeroplaneUserControl4Axis>("Plane").setEnabled(false);
  // Read after the switch-off but before any step, so the drop below can only come from the
  // disabled state.
  const float throttle = controller.throttle();
  t.run(0.5);
  EXPECT_LT(controller.throttle(), throttle);
  // Both axes are still held from fly(), so zero means the stick is no longer being read.
  EXPECT_EQ(controller.pitchInput(), 0.0f);
  EXPECT_NEAR(glm::length(t.get<Rigidbody>("Plane").angularVelocity()), 0.0f, 1e-4f);
}

TEST_F(AircraftFixture, AKinematicBodyHoldsItStill) {
  t.load({{"objects", {plane(true, true)}}});
  const Vec3 at = t.obj("Plane").position();
  const Quat rot = t.obj("Plane").rotation();
  fly();
  EXPECT_EQ(t.obj("Plane").position(), at);
  EXPECT_TRUE(sameRotation(t.obj("Plane").rotation(), rot));
  EXPECT_EQ(t.get<AeroplaneController>("Plane").throttle(), 0.0f);

  // Made physical (as boarding does), it flies off.
  t.get<Rigidbody>("Plane").isKinematic = false;
  fly();
  EXPECT_GT(glm::distance(t.obj("Plane").position(), at), 1.0f);
}

TEST_F(AircraftFixture, HelicopterFliesAndItsRotorSpinsOnlyWhileEnabled) {
  // The rotor is named by its full scene path, and both helicopter components start disabled.
  t.load({{"objects",
           {{{"name", "Heli"},
             {"position", {0, 10, 0}},
             {"children", {{{"name", "Rotor"}}}},
             {"components",
              {{{"type", "Rigidbody"}, {"constraints", 80}},
               {{"type", "SphereCollider"}},
               {{"type", "HelicopterMovement"}, {"enabled", false}},
               {{"type", "HelicopterRotor"}, {"enabled", false}, {"rotor", "Heli/Rotor"}}}}}}}});
  auto& heli = t.obj("Heli");
  auto& rotor = t.obj("Heli/Rotor");
  input.holdKey(Key::R);
  // At about 9.8 units/s² a fall of 0.5 s covers some 1.2 units, from 10 to about 8.8, hence the
  // limit of 9.
  t.run(0.5);
  EXPECT_LT(heli.position().y, 9.0f);  // off: it just falls, climb key or not
  EXPECT_TRUE(sameRotation(rotor.localRotation(), identityQuat()));

  t.get<HelicopterMovement>("Heli").setEnabled(true);
  t.get<HelicopterRotor>("Heli").setEnabled(true);
  // 90 degrees per second over the 2 s run gives the half turn checked below.
  t.get<HelicopterRotor>("Heli").rotorSpeed = 90.0f;
  const float y = heli.position().y;
  t.run(2.0);
  EXPECT_GT(heli.position().y, y + 3.0f);  // climbing
  EXPECT_NEAR(angleBetween(rotor.localRotation(), identityQuat()), 180.0f, 0.5f);

  // Hovering without input holds its height.
  input.releaseAll();
  // Lets the remaining climb speed die away before the reference height is taken.
  t.run(3.0);
  const float hover = heli.position().y;
  t.run(1.0);
  EXPECT_NEAR(heli.position().y, hover, 0.05f);

  // Forward on "Vertical".
  input.holdAxis("Vertical", 1.0f);
  t.run(1.0);
  EXPECT_GT(heli.position().z, 2.0f);
}

TEST_F(AircraftFixture, PartsFollowTheControllerWhileEnabled) {
  json p = plane(true, false);
  p["children"] = {{{"name", "Elevator"}}};
  // Index 4 is the surface animator and 6 the landing gear in plane()'s component list.
  p["components"][4]["elevator"] = "Plane/Elevator";
  p["components"][6]["gear"] = "Plane/Gear";
  p["children"].push_back({{"name", "Gear"}});
  t.load({{"objects", {p}}});
  fly();
  EXPECT_GT(t.get<AeroplaneControlSurfaceAnimator>("Plane").elevatorAngle(), 20.0f);
  EXPECT_GT(t.get<AeroplaneAudio>("Plane").enginePitch(), 0.6f);
  EXPECT_FALSE(t.get<LandingGear>("Plane").gearDown());  // 100 up over nothing, climbing
  EXPECT_FALSE(t.obj("Plane/Gear").activeSelf());

  // Switched off, a part stays as it was.
  auto& surfaces = t.get<AeroplaneControlSurfaceAnimator>("Plane");
  surfaces.setEnabled(false);
  // Releasing the input changes what the controller feeds the surfaces, so an exactly equal angle
  // afterwards shows that the disabled part stopped following.
  const float angle = surfaces.elevatorAngle();
  input.releaseAll();
  t.run(0.5);
  EXPECT_EQ(surfaces.elevatorAngle(), angle);
}

}  // namespace
}  // namespace eng
