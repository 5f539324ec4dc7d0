/*
 * Holds inputs on the engine's scripted source, advances a test runtime frame by frame and checks
 * what the game would read: held state, edges, named buttons, axes, touches and joysticks. A hold
 * becomes visible only once a frame has run, so the tests set the source, call t.frames and then
 * read. Holds last until they are changed or released, which lets later lines of a test build on
 * earlier ones. The tests of JSON steps go through step(), whose handler advances the same runtime
 * and reports failure as a non-empty string.
 */
#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/input/Touchpad.h"
#include "engine/runner/ScenarioSteps.h"
#include "tests/support/TestRuntime.h"

namespace eng {
namespace {

using testsupport::TestRuntime;

// The unnamed namespace keeps this apart from the function of the same name in
// InputRecorderTest.cpp.
testsupport::TestOptions engineOnly() {
  testsupport::TestOptions o;
  o.withGame = false;
  return o;
}

// Both references are taken from t's runtime, and members are initialised in declaration order, so
// t has to stay first. GoogleTest builds a new fixture for each test, so holds don't carry over.
struct InputFixture : ::testing::Test {
  TestRuntime t{engineOnly()};
  Input& in = *Input::of(t.rt());
  ScriptedInput& src = in.scripted();

  // Runs a scenario step, calling `each` after every frame it advances.
  std::string step(const nlohmann::json& s, const std::function<void()>& each = {}) {
    // The handler asks for n frames at once, but they are run singly so that `each` sees every one
    // of them. A single t.frames(n) would show only the last.
    StepContext ctx{t.rt(), 1, testsupport::kFrameDt, [&](int n) {
                      for (int i = 0; i < n; ++i) {
                        t.frames(1);
                        if (each) each();
                      }
                    }};
    // A step without "hold" goes to the touch handler, whatever else it contains.
    const std::string key = s.contains("hold") ? "hold" : "touch";
    const StepHandler* h = findScenarioStep(key);
    if (!h) return "no handler";
    return (*h)(s, ctx);
  }
};

TEST_F(InputFixture, KeyAndMouseEdgesFollowHeldStateAcrossFrames) {
  // down means held now but not on the frame before, up the reverse. Frame 2 lets go after two
  // held frames and so expects only up; frame 4 presses again and expects a second down.
  struct Frame {
    bool held;
    bool down, up;
  };
  // held over frames: press, keep, release, stay released, press again
  const std::vector<Frame> frames = {{true, true, false}, {true, false, false}, {false, false, true},
                                     {false, false, false}, {true, true, false}};
  for (std::size_t i = 0; i < frames.size(); ++i) {
    src.holdKey(Key::C, frames[i].held);
    src.holdMouse(1, frames[i].held);
    t.frames(1);
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_EQ(in.key(Key::C), frames[i].held);
    EXPECT_EQ(in.keyDown(Key::C), frames[i].down);
    EXPECT_EQ(in.keyUp(Key::C), frames[i].up);
    EXPECT_EQ(in.mouseButton(1), frames[i].held);
    EXPECT_EQ(in.mouseButtonDown(1), frames[i].down);
    EXPECT_EQ(in.mouseButtonUp(1), frames[i].up);
    EXPECT_FALSE(in.key(Key::L));
  }
  // Out-of-range reads are quiet falses.
  EXPECT_FALSE(in.mouseButton(3));
  EXPECT_FALSE(in.mouseButtonUp(-1));
  EXPECT_FALSE(in.key(Key::Count));
}

// A named button is one state merged from its keys, its mouse button and direct holds, and its
// edges come from that merged state. Passing Fire1 from a direct hold to the mouse within one
// frame therefore makes no edge, even though both sources changed.
TEST_F(InputFixture, NamedButtonsHaveEdgesFromTheirKeysAndFromDirectHolds) {
  src.holdKey(Key::Space);
  t.frames(1);
  EXPECT_TRUE(in.button("Jump"));
  EXPECT_TRUE(in.buttonDown("Jump"));
  src.holdKey(Key::Space, false);
  src.holdButton("Fire1");
  t.frames(1);
  EXPECT_TRUE(in.buttonUp("Jump"));
  EXPECT_TRUE(in.buttonDown("Fire1"));
  src.holdButton("Fire1", false);
  src.holdMouse(0);  // Fire1 stays held through the mouse: no edge
  t.frames(1);
  EXPECT_TRUE(in.button("Fire1"));
  EXPECT_FALSE(in.buttonDown("Fire1"));
  EXPECT_FALSE(in.buttonUp("Fire1"));
}

TEST_F(InputFixture, UnknownAxisAndButtonNamesLogOnceAndReadZero) {
  // Drops whatever was logged while the runtime started, so the line counts below cover this test
  // alone.
  t->log().clear();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(in.axis("Mouse Z"), 0.0f);
    EXPECT_EQ(in.axisRaw("Mouse Z"), 0.0f);
    EXPECT_FALSE(in.button("Crouch"));
    EXPECT_FALSE(in.buttonDown("Crouch"));
  }
  // Each name is read six times, through two functions over three rounds, yet logs one line. The
  // memory of what was logged is thus kept per name and shared by axis with axisRaw and by button
  // with buttonDown.
  EXPECT_EQ(t->log().count("\"Mouse Z\""), 1u);
  EXPECT_EQ(t->log().count("\"Crouch\""), 1u);
  EXPECT_EQ(t->log().lines().size(), 2u);
  // Known names never log.
  in.axis("Horizontal");
  in.axis("Mouse Y");
  in.button("Jump");
  EXPECT_EQ(t->log().lines().size(), 2u);
}

TEST_F(InputFixture, KeyAxesEaseWhileRawAndFedValuesAreExact) {
  src.holdKey(Key::D);
  t.frames(1);
  EXPECT_EQ(in.axisRaw("Horizontal"), 1.0f);
  // The eased value climbs 3 units a second, so one frame of 1/60 s gives 0.05. It is full after
  // 20 frames; 30 more would overshoot to 1.55 without the clamp, which is why the next check can
  // ask for exactly 1.
  EXPECT_FLOAT_EQ(in.axis("Horizontal"), 3.0f / 60.0f);
  t.frames(30);
  EXPECT_EQ(in.axis("Horizontal"), 1.0f);
  // Reversal snaps through zero instead of gliding back.
  src.holdKey(Key::D, false);
  src.holdKey(Key::LeftArrow);
  t.frames(1);
  EXPECT_EQ(in.axisRaw("Horizontal"), -1.0f);
  // Gliding back from 1 would give 0.95 here. The value drops to 0 first and then moves one
  // frame's 0.05 toward the new direction.
  EXPECT_FLOAT_EQ(in.axis("Horizontal"), -3.0f / 60.0f);
  // Both directions held cancel out.
  src.holdKey(Key::RightArrow);
  t.frames(1);
  EXPECT_EQ(in.axisRaw("Horizontal"), 0.0f);

  // A value fed directly wins over the keys, read as given.
  src.holdKey(Key::W);
  // W alone would read 1 raw and 0.05 eased after one frame. The fed value replaces both, with no
  // easing.
  src.holdAxis("Vertical", -0.25f);
  t.frames(1);
  EXPECT_EQ(in.axis("Vertical"), -0.25f);
  EXPECT_EQ(in.axisRaw("Vertical"), -0.25f);
}

TEST_F(InputFixture, MouseAxesFollowMouseMovement) {
  src.setMousePosition({100, 100});
  src.setMouseMovement({20, -5});
  t.frames(1);
  // Mouse axes are the frame's movement times 0.1: 20 gives 2.0 and -5 gives -0.5. The movement is
  // also added to the position, taking (100, 100) to (120, 95).
  EXPECT_FLOAT_EQ(in.axis("Mouse X"), 2.0f);
  EXPECT_FLOAT_EQ(in.axis("Mouse Y"), -0.5f);
  EXPECT_EQ(in.mousePosition(), Vec2(120, 95));
  src.setMouseMovement({0, 0});
  t.frames(1);
  EXPECT_EQ(in.axis("Mouse X"), 0.0f);
  EXPECT_EQ(in.mousePosition(), Vec2(120, 95));  // stays where it was left
}

TEST_F(InputFixture, AxisHookBelongsToTheLastInstaller) {
  src.holdAxis("Mouse X", 0.5f);
  t.frames(1);
  EXPECT_EQ(in.hookedAxis("Mouse X"), 0.5f);  // default: the input axes
  setAxisHook([](std::string_view) { return 1.0f; });
  // Installing a hook replaces the one before: the 1.0 of the first never appears in the results.
  // An empty hook, set further down, returns reads to the input axes, where 0.5 is still held.
  setAxisHook([](std::string_view name) { return name == "Mouse X" ? 7.0f : -7.0f; });
  EXPECT_EQ(hookedAxis("Mouse X"), 7.0f);
  EXPECT_EQ(hookedAxis("Mouse Y"), -7.0f);
  setAxisHook({});
  EXPECT_EQ(hookedAxis("Mouse X"), 0.5f);
}

TEST_F(InputFixture, CursorModeAndVisibilityAreKept) {
  EXPECT_EQ(in.cursorLockMode(), CursorLockMode::None);
  EXPECT_TRUE(in.cursorVisible());
  in.setCursorLockMode(CursorLockMode::Locked);
  in.setCursorVisible(false);
  // The frames show that polling new input does not reset the cursor settings, which are set on
  // Input itself and not fed by a source.
  t.frames(2);
  EXPECT_EQ(in.cursorLockMode(), CursorLockMode::Locked);
  EXPECT_FALSE(in.cursorVisible());
}

TEST_F(InputFixture, HoldStepsHoldForTheirDurationThenRelease) {
  struct Case {
    const char* name;
    nlohmann::json step;
    int frames;
    std::function<bool()> held;
  };
  // Durations in seconds become frames at 60 a second: 0.5 gives 30 and 0.1 gives 6. The axis case
  // reads the raw value because the eased one would only have reached 0.3 after 6 frames.
  const std::vector<Case> cases = {
      {"key for seconds", {{"hold", {{"key", "W"}}}, {"seconds", 0.5}}, 30, [&] { return in.key(Key::W); }},
      {"button", {{"hold", {{"button", "Jump"}}}, {"frames", 1}}, 1, [&] { return in.button("Jump"); }},
      {"mouse", {{"hold", {{"mouse", 0}}}, {"frames", 3}}, 3, [&] { return in.mouseButton(0); }},
      {"axis", {{"hold", {{"axis", "Horizontal"}, {"value", 1}}}, {"seconds", 0.1}}, 6,
       [&] { return in.axisRaw("Horizontal") == 1.0f; }},
      {"joystick", {{"hold", {{"joystick", "Horizontal"}, {"value", 2}}}, {"frames", 2}}, 2,
       [&] { return joystickAxis("Horizontal") == 1.0f; }},  // clamped to the joystick's range
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int counted = 0, heldFrames = 0;
    EXPECT_EQ(step(c.step, [&] {
                ++counted;
                heldFrames += c.held() ? 1 : 0;
              }),
              "");
    EXPECT_EQ(counted, c.frames);
    // Equal to the number of frames run, so the input was held from the first frame to the last,
    // with no gap at either end.
    EXPECT_EQ(heldFrames, c.frames);
    // The step releases its holds when it ends, but the input state shows that only after one more
    // frame.
    t.frames(1);
    EXPECT_FALSE(c.held());
  }
}

TEST_F(InputFixture, HoldStepsCanHoldSeveralInputsTogether) {
  bool both = true;
  EXPECT_EQ(step({{"hold", nlohmann::json::array({{{"key", "LeftShift"}}, {{"key", "UpArrow"}}})}, {"frames", 2}},
                 [&] { both = both && in.key(Key::LeftShift) && in.axisRaw("Vertical") == 1.0f; }),
            "");
  EXPECT_TRUE(both);
  t.frames(1);
  EXPECT_TRUE(in.keyUp(Key::LeftShift));
}

TEST_F(InputFixture, MalformedStepsAreRejectedWithoutHoldingAnything) {
  // Each entry breaks one rule, among them an unknown key, no duration, two durations, a mouse
  // button out of range and a touch without an id. In the list that starts with a valid W and ends
  // with a bad key, every entry has to be checked before the first is held, or W would stay down.
  const std::vector<nlohmann::json> bad = {
      {{"hold", {{"key", "Q1"}}}, {"frames", 1}},
      {{"hold", {{"key", "W"}}}},
      {{"hold", {{"key", "W"}}}, {"frames", 1}, {"seconds", 1}},
      {{"hold", {{"mouse", 3}}}, {"frames", 1}},
      {{"hold", {{"axis", "Horizontal"}}}, {"frames", 1}},
      {{"hold", nlohmann::json::array({{{"key", "W"}}, {{"key", "nope"}}})}, {"frames", 1}},
      {{"hold", {{"key", "W"}, {"mouse", 0}}}, {"frames", 1}},
      {{"touch", {{{"position", {1, 2}}}}}, {"frames", 1}},
      {{"touch", {{{"id", 0}, {"position", {1}}}}}, {"frames", 1}},
  };
  for (const auto& s : bad) {
    SCOPED_TRACE(s.dump());
    int ran = 0;
    EXPECT_NE(step(s, [&] { ++ran; }), "");
    // Rejection comes before the handler advances time, so not a single frame may have run.
    EXPECT_EQ(ran, 0);
    t.frames(1);
    EXPECT_FALSE(in.key(Key::W));
    EXPECT_EQ(in.touchCount(), 0u);
  }
}

TEST_F(InputFixture, TouchStepMovesFingersEveryFrameInOrder) {
  std::vector<std::vector<Touch>> seen;
  EXPECT_EQ(step({{"touch",
                   {{{"id", 3}, {"position", {100, 200}}, {"delta", {5, 0}}}, {{"id", 1}, {"position", {10, 10}}}}},
                  {"frames", 3}},
                 [&] { seen.push_back(in.touches()); }),
            "");
  ASSERT_EQ(seen.size(), 3u);
  for (int f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    ASSERT_EQ(seen[f].size(), 2u);
    EXPECT_EQ(seen[f][0].fingerId, 3);
    // The first frame shows the finger at its given position, and each later one adds the delta: x
    // goes 100, 105, 110. Fingers keep the order of the step, so id 3 stays ahead of id 1.
    EXPECT_EQ(seen[f][0].position, Vec2(100 + 5 * f, 200));
    EXPECT_EQ(seen[f][0].deltaPosition, Vec2(5, 0));
    // After Began on the first frame, the delta decides the phase: Moved for finger 3 with (5, 0),
    // Stationary for finger 1, which has none.
    EXPECT_EQ(seen[f][0].phase, f == 0 ? TouchPhase::Began : TouchPhase::Moved);
    EXPECT_EQ(seen[f][1].fingerId, 1);
    EXPECT_EQ(seen[f][1].phase, f == 0 ? TouchPhase::Began : TouchPhase::Stationary);
  }
  t.frames(1);
  EXPECT_EQ(in.touchCount(), 0u);
  EXPECT_EQ(in.touch(0).fingerId, 0);  // out of range: an empty touch
}

TEST_F(InputFixture, TouchpadReadsTheJoystickAxesItNames) {
  t.load({{"objects", {{{"name", "Pad"}, {"components", {{{"type", "Touchpad"}, {"horizontalAxisName", "Turn"}}}}}}}});
  auto& pad = t.get<Touchpad>("Pad");
  EXPECT_EQ(pad.verticalAxisName, "Vertical");
  src.holdJoystick("Turn", -0.5f);
  t.frames(1);
  EXPECT_EQ(pad.horizontal(), -0.5f);
  EXPECT_EQ(pad.vertical(), 0.0f);  // nobody feeds it: centred
}

TEST_F(InputFixture, AJoystickThatFeedsAxesDrivesTheInputAxesWhileItIsOn) {
  t.load({{"objects",
           {{{"name", "Walk"}, {"components", {{{"type", "Touchpad"}, {"feedsAxes", true}}}}},
            {{"name", "Look"}, {"components", {{{"type", "Touchpad"}, {"horizontalAxisName", "Look X"}}}}}}}});
  struct Case {
    const char* what;
    std::function<void()> set;
    float horizontal, vertical;
  };
  // The order matters, since each case starts from the holds the one before left. The second keeps
  // the joystick deflected, so vertical stays at -1, clamped from -2, while the fed axis takes
  // over horizontal. The last two call releaseAll first to drop those holds, and the final one
  // expects 0 although the joystick is at 1, because the pad is disabled.
  const Case cases[] = {
      {"deflected", [&] { src.holdJoystick("Horizontal", 0.75f), src.holdJoystick("Vertical", -2.0f); }, 0.75f, -1.0f},
      {"a fed axis wins", [&] { src.holdAxis("Horizontal", 0.25f); }, 0.25f, -1.0f},
      {"centred: the keys again", [&] { src.releaseAll(), src.holdKey(Key::D); }, 1.0f, 0.0f},
      {"switched off", [&] {
         src.releaseAll();
         src.holdJoystick("Horizontal", 1.0f);
         t.get<Touchpad>("Walk").setEnabled(false);
       }, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    c.set();
    t.frames(1);
    EXPECT_EQ(in.axisRaw("Horizontal"), c.horizontal) << c.what;
    EXPECT_EQ(in.axisRaw("Vertical"), c.vertical) << c.what;
  }
  src.releaseAll();
  src.holdJoystick("Look X", 1.0f);  // a look pad that does not feed leaves the axis alone
  t.frames(1);
  EXPECT_FALSE(in.hasAxis("Look X"));
}

TEST_F(InputFixture, AControllersButtonsJumpConfirmAndGoBack) {
  const struct {
    Key key;
    const char* button;
  } cases[] = {{Key::GamepadA, "Jump"}, {Key::GamepadA, "Submit"}, {Key::GamepadB, "Cancel"}};
  for (const auto& c : cases) {
    src.holdKey(c.key);
    t.frames(1);
    EXPECT_TRUE(in.buttonDown(c.button)) << c.button;
    src.holdKey(c.key, false);
    // The release needs its own frame, both to show the up edge and to let the next case, which
    // may use the same key, see a new press.
    t.frames(1);
    EXPECT_TRUE(in.buttonUp(c.button)) << c.button;
  }
  EXPECT_EQ(keyFromName("GamepadY"), Key::GamepadY);
  EXPECT_STREQ(keyName(Key::GamepadRightShoulder), "GamepadRightShoulder");
}

// A second source adds to what the scripted one holds; removing it stops its input.
TEST_F(InputFixture, ExtraSourcesAreMerged) {
  struct Device : InputSource {
    // Sets R on every poll. Once the source is removed nothing sets R any more, so the next frame
    // reads it as released and gives an up edge.
    void poll(InputState& next) override { next.keys.set(std::size_t(Key::R)); }
  };
  auto dev = std::make_shared<Device>();
  in.addSource(dev);
  src.holdKey(Key::F);
  t.frames(1);
  EXPECT_TRUE(in.key(Key::R));
  EXPECT_TRUE(in.key(Key::F));
  in.removeSource(dev.get());
  t.frames(1);
  EXPECT_TRUE(in.keyUp(Key::R));
}

// On a phone the first finger is the primary mouse button, where the finger is.
TEST_F(InputFixture, FirstFingerIsAlsoMouseButtonZero) {
  // The primary finger is the first in the list, id 7, and not the one with the lowest id.
  src.holdTouches({{7, {300, 400}, {2, 0}}, {2, {10, 10}, {0, 0}}});
  t.frames(1);
  EXPECT_TRUE(in.mouseButton(0));
  EXPECT_TRUE(in.mouseButtonDown(0));
  EXPECT_EQ(in.mousePosition(), Vec2(300, 400));
  EXPECT_FALSE(in.mouseButton(1)) << "a second finger is not another button";
  EXPECT_TRUE(in.button("Fire1"));
  t.frames(1);
  EXPECT_TRUE(in.mouseButton(0));
  EXPECT_FALSE(in.mouseButtonDown(0));
  // The held finger moved by its delta of 2 on this second frame, from 300 to 302, and the mouse
  // went with it.
  EXPECT_EQ(in.mousePosition(), Vec2(302, 400));
  src.releaseTouches();
  t.frames(1);
  EXPECT_FALSE(in.mouseButton(0));
  EXPECT_TRUE(in.mouseButtonUp(0));
  EXPECT_EQ(in.mousePosition(), Vec2(302, 400)) << "the mouse stays where the finger left it";
}

}  // namespace
}  // namespace eng
