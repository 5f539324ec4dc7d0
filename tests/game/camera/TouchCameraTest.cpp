// The orbit camera turned by finger drags (with the mouse when no finger is down) and by the
// on-screen touchpad, through the rig's own reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/kits/OrbitCameraRig.h"
#include "tests/support/TestRuntime.h"

using json = nlohmann::json;
using eng::ScriptedInput;
using testsupport::TestRuntime;

namespace {

// A rig reading both axes through the hook, one degree per axis unit, starting level.
json rig(const std::string& xAxis = "Mouse X", const std::string& yAxis = "Mouse Y") {
  return {{"name", "Rig"},
          {"components",
           {{{"type", "OrbitCameraRig"}, {"xAxisName", xAxis}, {"yAxisName", yAxis}, {"pitch", 0},
             {"minPitch", -80}, {"maxPitch", 80}}}}};
}

json touchAxes(const std::string& name, float sx, float sy) {
  return {{"name", name},
          {"components", {{{"type", "OrbitTouchAxes"}, {"TouchSensitivity_x", sx}, {"TouchSensitivity_y", sy}}}}};
}

ScriptedInput& scripted(TestRuntime& t) { return eng::Input::of(t.rt())->scripted(); }

}  // namespace

TEST(OrbitTouchAxes, FirstFingerTurnsTheRigElseTheMouse) {
  struct Case {
    const char* what;
    std::vector<ScriptedInput::HeldTouch> touches;
    float yaw, pitch;  // after one frame; the rig pitches down by -"Mouse Y"
  };
  const std::vector<Case> cases{
      // The mouse moves 20 px right and 10 px down every frame: 0.1 axis units per pixel.
      {"no finger: the mouse axes", {}, 2.0f, 1.0f},
      {"one finger: its movement over the sensitivities", {{0, {300, 200}, {25, 10}}}, 2.5f, -2.0f},
      {"two fingers: only the first counts", {{3, {50, 50}, {0, 0}}, {4, {400, 200}, {40, 40}}}, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    TestRuntime t;
    t.load({{"objects", {rig(), touchAxes("Touch", 10, 5)}}});
    scripted(t).setMouseMovement({20, -10});
    scripted(t).holdTouches(c.touches);
    t.frames(1);
    const auto& r = t.get<eng::OrbitCameraRig>("Rig");
    EXPECT_FLOAT_EQ(r.yaw(), c.yaw) << c.what;
    EXPECT_FLOAT_EQ(r.pitch, c.pitch) << c.what;
  }
}

TEST(OrbitTouchAxes, TheLastToStartOwnsTheHookAndItOutlivesIt) {
  TestRuntime t;
  t.load({{"objects", {rig(), touchAxes("First", 10, 10), touchAxes("Second", 5, 5)}}});
  scripted(t).holdTouches({{0, {100, 100}, {10, 0}}});
  t.frames(1);
  const auto& r = t.get<eng::OrbitCameraRig>("Rig");
  EXPECT_FLOAT_EQ(r.yaw(), 2.0f);  // 10 px over the second one's 5
  // With its owner gone the hook answers from the engine's axes: a finger no longer turns the rig,
  // the mouse does.
  t->destroy(t.obj("Second"));
  t.frames(1);
  scripted(t).releaseTouches();
  scripted(t).setMouseMovement({30, 0});
  t.frames(1);
  EXPECT_FLOAT_EQ(r.yaw(), 7.0f);
  EXPECT_TRUE(eng::Input::of(t.rt())->hasAxisHook());
}

TEST(OrbitTouchAxes, AnUnknownAxisLogsEveryRequestAndReadsZero) {
  TestRuntime t;
  t.load({{"objects", {rig("Mouse X", "Mouse ScrollWheel"), touchAxes("Touch", 10, 10)}}});
  scripted(t).holdTouches({{0, {100, 100}, {0, 50}}});
  t.frames(3);
  EXPECT_EQ(t->log().count("Input <Mouse ScrollWheel> not recognyzed."), 3u);
  std::size_t withContext = 0;
  for (const auto& line : t->log().lines())
    if (line.text == "Input <Mouse ScrollWheel> not recognyzed." && line.level == eng::LogLevel::Error &&
        line.context == "Touch")
      ++withContext;
  EXPECT_EQ(withContext, 3u);
  EXPECT_FLOAT_EQ(t.get<eng::OrbitCameraRig>("Rig").pitch, 0.0f);
}

// The pad's deflection times (frame time x speed) is assigned every frame after the updates; the rig
// turns by it in the next frame.
TEST(OrbitTouchTurn, SetsTheHorizontalOrbitFromThePad) {
  struct Case {
    float deflection, speed;
  };
  const std::vector<Case> cases{{0.5f, 90.0f}, {-1.0f, 30.0f}, {0.0f, 90.0f}, {0.8f, 0.0f}};
  for (const auto& c : cases) {
    TestRuntime t;
    t.load({{"objects",
             {rig("", ""),
              {{"name", "Pad"}, {"components", {{{"type", "Touchpad"}, {"horizontalAxisName", "Look X"}}}}},
              {{"name", "Turn"},
               {"components", {{{"type", "OrbitTouchTurn"}, {"touchpad", "Pad"}, {"freeLook", "Rig"}, {"speed", c.speed}}}}}}}});
    auto& r = t.get<eng::OrbitCameraRig>("Rig");
    r.xAxisValue = 7.0f;  // left over: assigned over, never added to
    scripted(t).holdJoystick("Look X", c.deflection);
    t.frames(1);
    const float perFrame = c.deflection * (float(testsupport::kFrameDt) * c.speed);
    EXPECT_FLOAT_EQ(r.xAxisValue, perFrame) << c.deflection << " at " << c.speed;
    const float before = r.yaw();
    t.frames(1);
    EXPECT_NEAR(r.yaw() - before, perFrame, 1e-5f);
    scripted(t).releaseJoystick("Look X");
    t.frames(1);
    EXPECT_EQ(r.xAxisValue, 0.0f) << "a centred pad stops the turn";
  }
}

TEST(OrbitTouchTurn, TheSceneNamesItsPadAndRig) {
  TestRuntime t;
  std::vector<std::string> errors;
  t->scenes().loadFromJson(
      "Test", {{"objects", {{{"name", "Turn"}, {"components", {{{"type", "OrbitTouchTurn"}, {"speed", 5}}}}}}}}, false,
      &errors);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("touchpad"), std::string::npos);
  EXPECT_NE(errors[1].find("freeLook"), std::string::npos);
}
