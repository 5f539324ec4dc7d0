// A device's input recorded as "input" steps and played by the scenario runner reaches the game as
// the same state on the same frames: keys and their edges, the mouse where it was left, fingers
// with their phases, joystick and axes.
#include "engine/input/InputRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/runner/ScenarioRunner.h"
#include "tests/support/TestRuntime.h"

namespace eng {
namespace {

using nlohmann::json;
using testsupport::TestRuntime;

testsupport::TestOptions engineOnly() {
  testsupport::TestOptions o;
  o.withGame = false;
  return o;
}

// A device that holds, on each frame, what a script of the session says.
struct Device final : InputSource {
  // Must be set before the first poll, since calling an empty std::function throws. poll passes
  // the current number and then counts up, so the script's frames start at 0 and follow polls, not
  // time.
  std::function<void(int frame, InputState&)> script;
  int frame = 0;
  void poll(InputState& next) override { script(frame++, next); }
};

// What the game reads on a frame, phases and edges included.
json seen(Input& in) {
  json j = inputToJson(in.state(), true);
  for (const Touch& t : in.touches()) j["phases"].push_back(int(t.phase));
  j["down"] = {in.keyDown(Key::W), in.keyUp(Key::W), in.mouseButtonDown(0), in.mouseButtonUp(0)};
  j["horizontal"] = in.axis("Horizontal");
  return j;
}

TEST(InputRecorder, ARecordedSessionReplaysToTheSameInputEveryFrame) {
  constexpr int kFrames = 40;
  // Frames count from 0 and the holds overlap: W covers 2 to 11 with LeftShift on 5 and 6 inside
  // it, and the touch of 16 to 21 is still down when the joystick starts at 20. The joystick
  // reports a plain 0 on frame 23 before it goes quiet.
  auto session = [](int f, InputState& s) {
    if (f >= 2 && f < 12) s.keys.set(std::size_t(Key::W));
    if (f >= 5 && f < 7) s.keys.set(std::size_t(Key::LeftShift));
    if (f == 8 || f == 9) s.mouse[0] = true;
    s.mousePosition = f < 10 ? Vec2(0.0f) : f < 15 ? Vec2(100.5f, 40.25f) : Vec2(0.1f, 300.0f);
    if (f == 10) s.mouseDelta = {100.5f, 40.25f};
    if (f >= 16 && f < 22) s.touches.push_back({3, {200.0f + float(f), 90.0f}, {f == 16 ? 0.0f : 1.0f, 0.0f}, TouchPhase::Began});
    if (f >= 20 && f < 24) s.joystick["Horizontal"] = f < 23 ? -0.3f : 0.0f;
    if (f >= 25 && f < 30) s.axes["Vertical"] = 0.7f;
    if (f == 27) s.buttons.insert("Jump");
  };

  TestRuntime live{engineOnly()};
  Input& liveIn = *Input::of(live.rt());
  auto recorder = std::make_shared<InputRecorder>();
  auto device = std::make_shared<Device>();
  device->script = session;
  // Only the wrapped source is added. Adding the bare device as well would poll it twice a frame
  // and run its script ahead.
  auto recorded = recorder->wrap(device);
  liveIn.addSource(recorded);
  std::vector<json> wanted;
  for (int i = 0; i < kFrames; ++i) {
    live.frames(1);
    wanted.push_back(seen(liveIn));
  }

  json steps = json::array();
  // The round trip through text limits the replay to what a written step can hold. Values such as
  // 0.1f must come back exactly, since the frames are compared with plain equality.
  for (const auto& s : recorder->steps()) steps.push_back(json::parse(s.dump()));
  EXPECT_LT(steps.size(), std::size_t(kFrames)) << "runs of held input, not a step a frame: " << steps.dump();
  EXPECT_EQ(recorder->frames(), kFrames);

  TestRuntime replay{engineOnly()};
  Input& replayIn = *Input::of(replay.rt());
  ScenarioRunner runner(replay.rt(), testsupport::kFrameDt);
  std::vector<json> got;
  runner.setFrameObserver([&] { got.push_back(seen(replayIn)); });
  ASSERT_EQ(runner.run(steps), "");
  // The loop below indexes wanted by got's size, so the counts must match first.
  ASSERT_EQ(got.size(), wanted.size()) << steps.dump();
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], wanted[i]) << "frame " << i + 1 << "\n" << steps.dump();
}

TEST(InputRecorder, AMalformedInputStepFailsBeforeAnythingIsHeld) {
  const json bad[] = {
      {{"input", {{"keys", {"Nope"}}}}, {"frames", 1}},
      {{"input", {{"mouse", {3}}}}, {"frames", 1}},
      {{"input", {{"wheel", 1}}}, {"frames", 1}},
      {{"input", {{"mouse_delta", {1, "x"}}}}, {"frames", 1}},
      {{"input", {{"axes", {{"Horizontal", "left"}}}}}, {"frames", 1}},
      {{"input", {{"touches", {{{"position", {1, 2}}}}}}}, {"frames", 1}},
      {{"input", {{"keys", {"W"}}}}, {"frames", -1}},
      {{"input", {{"keys", {"W"}}}}},
  };
  for (const json& step : bad) {
    SCOPED_TRACE(step.dump());
    // A new runtime for each step keeps one case's holds out of the next.
    TestRuntime t{engineOnly()};
    ScenarioRunner runner(t.rt(), testsupport::kFrameDt);
    EXPECT_NE(runner.run(json::array({step})), "");
    // A hold shows in the input state only after a frame has polled it, so one frame runs before
    // the key is read.
    t.frames(1);
    EXPECT_FALSE(Input::of(t.rt())->key(Key::W));
  }
}

}  // namespace
}  // namespace eng
