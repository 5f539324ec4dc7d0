// The aeroplane: its board button, the 0.4 s before it can be flown, and the bail-out in slow
// motion with its crash, the lost tag the helicopter watches and the removal on game time.
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/kits/Aircraft.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Controls.h"
#include "game/vehicles/Helicopter.h"
#include "tests/game/vehicles/VehiclesFixture.h"

using namespace vehiclestest;
using eng::Vec3;

namespace {

// Both volumes in the scene get the same targets and differ only in trgNumber, so one plane and
// one set of buttons serve the two.
json samalot(int n) {
  return {{"type", "Samalot"},           {"trgNumber", n},         {"Door", "UI/Board"},
          {"Helic", "Plane"},            {"Heliccam", "Plane Camera"}, {"Mard", "Mard"},
          {"Mardbuttons", "UI/Foot Buttons"}, {"Mardcamera", "Foot Camera"}, {"helnel", "UI/Bail Out"},
          {"HelicButton", "UI/Flight"},  {"kardinatfiqsich", "Drop"}, {"Particl", "Crash"},
          {"Gmpun", "Parachute"}};
}

// The click runs op on the Samalot of the Airstrip; the one on the Apron is not reached through
// these buttons.
json button(const char* name, const char* op) {
  return object(name, {{{"type", "Button"}, {"onClick", {{{"target", "Airstrip"}, {"component", "Samalot"}, {"op", op}}}}}});
}

// Two trigger volumes share one plane, which the helicopter on the Pad watches too. Each volume is
// 4 wide, so the Airstrip at x = 20 covers 18 to 22 and the Apron at 40 covers 38 to 42. Mard and
// Car start well outside, at -50 and -60.
struct SamalotTest : Fixture {
  void SetUp() override {
    t.load({{"objects",
             {mover("Mard", "dambul", {-50, 0, 0}), mover("Car", "Vehicle", {-60, 0, 0}),
              object("Plane",
                     {{{"type", "Rigidbody"}, {"useGravity", false}},
                      {{"type", "BoxCollider"}, {"size", {10, 2, 10}}},
                      {{"type", "AeroplaneController"}},
                      {{"type", "AeroplaneUserControl4Axis"}},
                      {{"type", "AeroplaneControlSurfaceAnimator"}},
                      {{"type", "AeroplaneAudio"}},
                      {{"type", "LandingGear"}}},
                     {{"tag", "Player"}, {"position", {0, 50, 200}}}),
              object("Plane Camera"), object("Foot Camera"), object("Crash"),
              object("Parachute", json::array(), {{"active", false}}), object("Placeholder"),
              object("Drop", json::array(), {{"position", {3, 1, 4}}}),
              object("UI", json::array(),
                     {{"children", {button("Board", "func3"), button("Bail Out", "func6"), object("Flight"),
                                    object("Foot Buttons")}}}),
              object("Airstrip", {triggerBox(4), samalot(1)}, {{"position", {20, 0, 0}}}),
              object("Apron", {triggerBox(4), samalot(2)}, {{"position", {40, 0, 0}}}),
              object("Pad", {{{"type", "Helicopter"}, {"MyPivot", "Pad"}, {"Door", "Pad/Door"}, {"Helic", "Pad"},
                              {"Heliccam", "Pad/Cam"}, {"Helicsound", "Pad/Sound"}, {"helnel", "Pad/Leave"},
                              {"Samol", "Plane"}, {"EmptyObject", "Placeholder"}},
                             {{"type", "Animator"}, {"controller", "Pivot"}},
                             {{"type", "HelicopterMovement"}}, {{"type", "HelicopterRotor"}}},
                     {{"position", {0, 0, -300}}, {"children", {object("Door"), object("Cam"), object("Sound"), object("Leave")}}})}}});
    // Lets the components reach their starting state before a test checks it or moves a body.
    t.frames(1);
  }
  // True only when all three parts are on, so false means at least one is off. The user control is
  // checked apart because it starts on while these start off.
  bool aircraftOn() {
    return t.get<eng::AeroplaneControlSurfaceAnimator>("Plane").enabled() && t.get<eng::AeroplaneAudio>("Plane").enabled() &&
           t.get<eng::LandingGear>("Plane").enabled();
  }
  bool controlsOn() { return t.get<eng::AeroplaneUserControl4Axis>("Plane").enabled(); }
  eng::Rigidbody& body() { return t.get<eng::Rigidbody>("Plane"); }
};

TEST_F(SamalotTest, OnlyThePlayerInVolumeOneShowsTheBoardButton) {
  EXPECT_FALSE(shown("UI/Board"));
  EXPECT_FALSE(shown("UI/Flight"));
  EXPECT_FALSE(shown("Plane Camera"));
  EXPECT_FALSE(shown("Crash"));
  EXPECT_FALSE(shown("UI/Bail Out"));
  EXPECT_FALSE(aircraftOn());
  EXPECT_TRUE(controlsOn());  // left as the scene has it
  EXPECT_TRUE(body().isKinematic);

  // Inside the right volume but tagged Vehicle. Car stays here, so its exit at the end happens
  // while Mard is still inside.
  moveTo("Car", {20, 0, 0});
  EXPECT_FALSE(shown("UI/Board"));
  // Mard has the right tag, but the Apron carries trgNumber 2.
  moveTo("Mard", {40, 0, 0});
  EXPECT_FALSE(shown("UI/Board"));
  moveTo("Mard", {20, 0, 0});
  EXPECT_TRUE(shown("UI/Board"));
  moveTo("Car", {-60, 0, 0});  // anyone leaving hides it
  EXPECT_FALSE(shown("UI/Board"));
}

TEST_F(SamalotTest, BoardFlyAndBailOutInSlowMotion) {
  moveTo("Mard", {20, 0, 0});
  ASSERT_TRUE(t.get<eng::Button>("UI/Board").press());
  // Stops short of the 0.4 s; the further 0.1 s below ends at about 0.45 s, so the two waits
  // bracket the switch to flight.
  gameTime(0.35);
  EXPECT_TRUE(body().isKinematic);
  EXPECT_EQ(t.obj("Plane").position(), Vec3(0, 50, 200));
  EXPECT_TRUE(shown("Mard"));
  gameTime(0.1);
  EXPECT_FALSE(body().isKinematic);
  EXPECT_TRUE(aircraftOn());
  EXPECT_TRUE(controlsOn());
  EXPECT_TRUE(shown("Plane Camera"));
  EXPECT_FALSE(shown("Foot Camera"));
  EXPECT_FALSE(shown("UI/Foot Buttons"));
  EXPECT_FALSE(shown("Mard"));
  EXPECT_TRUE(shown("UI/Bail Out"));
  EXPECT_TRUE(shown("UI/Flight"));

  // Full throttle: the aircraft set flies it forward.
  eng::Input::of(t.rt())->scripted().holdAxis("Mouse Y", 1.0f);
  gameTime(2.0);
  eng::Input::of(t.rt())->scripted().holdAxis("Mouse Y", 0.0f);
  EXPECT_GT(t.obj("Plane").position().z, 201.0f);

  ASSERT_TRUE(t.get<eng::Button>("UI/Bail Out").press());
  // Taken before another frame runs, so the later waits are measured from the press itself.
  const double bailedAt = t->time().time();
  EXPECT_FALSE(aircraftOn());
  EXPECT_FALSE(controlsOn());
  EXPECT_FALSE(body().isKinematic);
  EXPECT_FLOAT_EQ(t->time().timeScale(), 0.3f);
  EXPECT_TRUE(shown("Crash"));
  EXPECT_FALSE(shown("Plane Camera"));
  EXPECT_EQ(t.obj("Mard").position(), Vec3(3, 1, 4));
  EXPECT_TRUE(shown("Mard"));
  EXPECT_TRUE(shown("Foot Camera"));
  EXPECT_TRUE(shown("UI/Foot Buttons"));
  EXPECT_FALSE(shown("UI/Bail Out"));
  EXPECT_FALSE(shown("UI/Flight"));
  EXPECT_TRUE(shown("Parachute"));
  EXPECT_EQ(t.obj("Plane").tag(), "Untagged");
  // Samol on the Pad pointed at Plane. One frame lets the helicopter react to the lost tag and
  // swap in its EmptyObject, Placeholder.
  t.frames(1);
  EXPECT_EQ(t.get<game::Helicopter>("Pad").Samol.get(), &t.obj("Placeholder"));

  // One second of game time is more than three of real time.
  const int framesBefore = int(t->time().frameCount());
  // At scale 0.3 a frame of 1/60 s adds 0.005 s of game time, so with the frame above this ends
  // about 0.955 s after the press.
  gameTime(0.95);
  EXPECT_NE(t->findPath("UI/Board"), nullptr);
  EXPECT_FLOAT_EQ(t->time().timeScale(), 0.3f);
  // Waits out the rest of the second plus 0.02 s. A full second at scale 0.3 takes about 200
  // frames, so a count above 190 shows the delay ran on scaled time.
  gameTime(1.0 - (t->time().time() - bailedAt) + 0.02);
  EXPECT_GT(int(t->time().frameCount()) - framesBefore, 190);
  EXPECT_EQ(t->findPath("UI/Board"), nullptr);
  EXPECT_FLOAT_EQ(t->time().timeScale(), 1.4f);
  // Ends a little over 2.9 s after the press with the plane still there; the next wait passes 3 s,
  // when it must be gone.
  gameTime(1.9);
  EXPECT_NE(t->findPath("Plane"), nullptr);
  gameTime(0.15);
  EXPECT_EQ(t->findPath("Plane"), nullptr);
}

}  // namespace
