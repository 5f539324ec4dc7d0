#include "engine/kits/FlyingCarController.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "tests/support/TestRuntime.h"

namespace eng {
namespace {

using json = nlohmann::json;

// The flying car at 20 units up, its controls (the car's canvas) hidden, as before boarding.
struct FlyingCarFixture : ::testing::Test {
  testsupport::TestRuntime t{{.withGame = false}};
  ScriptedInput& input = Input::of(t.rt())->scripted();
  SceneObject* car = nullptr;
  SceneObject* canvas = nullptr;
  FlyingCarController* flight = nullptr;

  void SetUp() override {
    t.load({{"objects",
             {{{"name", "FlCanvas"}, {"active", false}},
              {{"name", "FlyCar"},
               {"position", {0, 20, 0}},
               {"components",
                {{{"type", "Rigidbody"}, {"mass", 800}, {"constraints", 80}},
                 {{"type", "BoxCollider"}, {"size", {2, 1, 4}}},
                 {{"type", "FlyingCarController"}, {"controls", "FlCanvas"}}}}}}}});
    car = &t.obj("FlyCar");
    canvas = &t.obj("FlCanvas");
    flight = &t.get<FlyingCarController>("FlyCar");
  }
  float yaw() const {
    const Vec3 f = car->forward();
    return glm::degrees(std::atan2(f.x, f.z));
  }
};

TEST_F(FlyingCarFixture, HoversInPlaceUntilItsControlsAreShown) {
  input.holdAxis("Vertical", 1.0f);
  input.holdKey(Key::R);
  t.run(2.0);
  EXPECT_FALSE(flight->piloted());
  EXPECT_NEAR(car->position().y, 20.0f, 0.01f) << "hovers: its weight is carried";
  EXPECT_NEAR(car->position().z, 0.0f, 0.01f) << "ignores the controls while they are hidden";

  canvas->setActive(true);  // boarding shows the car's canvas
  t.run(3.0);
  EXPECT_TRUE(flight->piloted());
  EXPECT_GT(car->position().z, 20.0f) << "forward on the keys";
  EXPECT_GT(car->position().y, 30.0f) << "climbs on R";

  // Left again: it brakes to a hover where it is.
  canvas->setActive(false);
  t.run(6.0);
  const Vec3 parked = car->position();
  t.run(2.0);
  EXPECT_LT(glm::distance(car->position(), parked), 0.05f);
  EXPECT_GT(parked.y, 30.0f);
}

TEST_F(FlyingCarFixture, JoystickAndKeysSteerClimbAndDescend) {
  canvas->setActive(true);
  // Joystick: right and forward; the on-screen climb slider down.
  input.holdJoystick("Horizontal", 1.0f);
  input.holdJoystick("Vertical", 0.5f);
  input.holdJoystick("Climb", -1.0f);
  t.run(1.0);
  EXPECT_NEAR(yaw(), 90.0f, 5.0f) << "turns right at turnRate";
  EXPECT_LT(car->position().y, 17.0f) << "descends";
  const Vec3 v = car->getComponent<Rigidbody>()->velocity();
  EXPECT_GT(glm::length(Vec3(v.x, 0, v.z)), 5.0f);

  // Keys add to the joystick and the sum is clamped: F with the slider down is no faster.
  input.releaseJoystick("Horizontal");
  input.releaseJoystick("Vertical");
  input.holdKey(Key::F);
  t.run(3.0);
  EXPECT_NEAR(car->getComponent<Rigidbody>()->velocity().y, -flight->climbSpeed, 0.3f);
  // Backwards: reverse speed.
  input.releaseAll();
  input.holdAxis("Vertical", -1.0f);
  t.run(4.0);
  const Vec3 back = car->getComponent<Rigidbody>()->velocity();
  EXPECT_NEAR(glm::length(Vec3(back.x, 0, back.z)), flight->maxReverseSpeed, 0.5f);
  EXPECT_NEAR(back.y, 0.0f, 0.1f) << "holds its height without climb input";
}

}  // namespace
}  // namespace eng
