// Getting into and out of the flying car through its buttons, and flying it while inside.
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/ui/Controls.h"
#include "game/vehicles/FlyingCar.h"
#include "tests/game/vehicles/VehiclesFixture.h"

using namespace vehiclestest;
using eng::Vec3;

namespace {

// Checks the change between walking and flying through the two buttons of a flying car. Each
// button is built hidden and calls one operation of the FlyingCar component, DoorOn or Dooroff.
// SetUp loads the on-foot objects shown and the flying ones hidden, and inside and onFoot compare
// the whole set at once. Getting in shows "Fly UI", which the flight controller also uses as its
// controls, so the car answers input only from then on.
json button(const char* name, const char* op) {
  return object(name, {{{"type", "Button"}, {"onClick", {{{"target", "Flying Car"}, {"component", "FlyingCar"}, {"op", op}}}}}},
                {{"active", false}});
}

struct FlyingCarTest : Fixture {
  void SetUp() override {
    // FlyingCar's FlCanvas and the controller's controls name the same object, "Fly UI"; the
    // flight test relies on this link. The heading of 135 degrees makes forward point to +x and
    // -z.
    t.load({{"objects",
             {mover("Mard", "dambul", {-50, 0, 0}), mover("Car", "Vehicle", {-60, 0, 0}),
              object("Flying Car",
                     {{{"type", "Rigidbody"}},
                      triggerBox(6),
                      {{"type", "FlyingCarController"}, {"controls", "Fly UI"}},
                      {{"type", "FlyingCar"}, {"FlCanvas", "Fly UI"}, {"FlCamera", "Fly Camera"}, {"FlSound", "Fly Sound"},
                       {"ButtonOn", "UI/Get In"}, {"ButtonOff", "UI/Get Out"}, {"CarCanvas", "UI/Foot"},
                       {"CarCamera", "Foot Camera"}, {"Mard", "Mard"}}},
                     {{"position", {0, 30, 0}}, {"rotation", {0, 135, 0}}}),
              object("Fly UI", json::array(), {{"active", false}}),
              object("Fly Camera", json::array(), {{"active", false}}),
              object("Fly Sound", json::array(), {{"active", false}}), object("Foot Camera"),
              object("UI", json::array(),
                     {{"children", {button("Get In", "DoorOn"), button("Get Out", "Dooroff"), object("Foot")}}})}}});
    t.frames(1);
  }
  bool inside() {
    return shown("Fly UI") && shown("Fly Camera") && shown("Fly Sound") && shown("UI/Get Out") && !shown("UI/Get In") &&
           !shown("UI/Foot") && !shown("Foot Camera") && !shown("Mard");
  }
  bool onFoot() {
    // Not the plain opposite of inside: the get-in button is hidden in both states, since getting
    // out leaves neither button shown.
    return !shown("Fly UI") && !shown("Fly Camera") && !shown("Fly Sound") && !shown("UI/Get Out") && !shown("UI/Get In") &&
           shown("UI/Foot") && shown("Foot Camera") && shown("Mard");
  }
};

TEST_F(FlyingCarTest, OnlyThePlayersBodyShowsAndHidesTheGetInButton) {
  const Vec3 car = t.obj("Flying Car").position();
  moveTo("Car", car);
  EXPECT_FALSE(shown("UI/Get In"));
  moveTo("Mard", car);
  EXPECT_TRUE(shown("UI/Get In"));
  // Another object leaving has to keep the button, as the player's body is still in the volume.
  moveTo("Car", {-60, 0, 0});
  EXPECT_TRUE(shown("UI/Get In"));
  moveTo("Mard", {-50, 0, 0});
  EXPECT_FALSE(shown("UI/Get In"));
}

TEST_F(FlyingCarTest, InFlyOutAtTheOffsetAlongTheWorldAxes) {
  moveTo("Mard", t.obj("Flying Car").position());
  // ASSERT ends the test if the button cannot be pressed, because every later step needs the
  // player inside.
  ASSERT_TRUE(t.get<eng::Button>("UI/Get In").press());
  EXPECT_TRUE(inside());

  // The shown controls switch the car's flight on: it climbs on R and flies forward.
  auto& input = eng::Input::of(t.rt())->scripted();
  input.holdKey(eng::Key::R);
  input.holdAxis("Vertical", 1.0f);
  t.run(2.0);
  // The input is released before getting out, so the hover check at the end sees the car without
  // any command.
  input.holdKey(eng::Key::R, false);
  input.holdAxis("Vertical", 0.0f);
  const Vec3 flown = t.obj("Flying Car").position();
  EXPECT_GT(flown.y, 33.0f);
  EXPECT_GT(flown.x, 5.0f);   // heading 135 degrees: +x and -z
  EXPECT_LT(flown.z, -5.0f);

  ASSERT_TRUE(t.get<eng::Button>("UI/Get Out").press());
  EXPECT_TRUE(onFoot());
  const Vec3 car = t.obj("Flying Car").position();
  // The offset of 6 on each axis is added unturned, although the car's heading is far from the
  // world axes.
  EXPECT_EQ(t.obj("Mard").position(), car + Vec3(6, 6, 6));

  // Out again: the on-foot interface once more and the body back at the same offset.
  t.obj("Mard").setPosition({-50, 0, 0});
  // Called directly because the get-out button is hidden by now. A second call has to give the
  // same state again and bring back the body moved away above.
  t.get<game::FlyingCar>("Flying Car").Dooroff();
  EXPECT_TRUE(onFoot());
  EXPECT_EQ(t.obj("Mard").position(), t.obj("Flying Car").position() + Vec3(6, 6, 6));

  // Out of the car its controls are hidden: it brakes to a hover where it was left.
  t.run(5.0);
  const Vec3 left = t.obj("Flying Car").position();
  t.run(1.0);
  EXPECT_NEAR(glm::length(t.obj("Flying Car").position() - left), 0.0f, 0.2f);
}

}  // namespace
