// Footsteps of characters on foot, driven through the real third-person controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "game/camera/CharacterFootsteps.h"
#include "tests/support/TestRuntime.h"

using json = nlohmann::json;
using testsupport::TestRuntime;

namespace {

// Checks when a moving character's step cycle makes a footstep fall due, and which clip that step
// plays. Scenes are built as JSON from walker() and kGround, loaded into a TestRuntime and left to
// settle; scripted input then drives the character. Results come back along two paths: registered
// fields show the cycle and the next-step mark, and recorded "audio one-shot" events show what was
// played. The fixture holds one runtime for a single scene, while tests that loop over cases build
// a fresh one per case, so input and trace start empty.
json walker(const std::string& name, eng::Vec3 at, json footsteps) {
  footsteps["type"] = "CharacterFootsteps";
  return {{"name", name},
          {"position", {at.x, at.y, at.z}},
          {"components",
           {{{"type", "Rigidbody"}, {"constraints", 112}},
            {{"type", "CapsuleCollider"}, {"center", {0, 1, 0}}, {"height", 2}, {"radius", 0.4}},
            {{"type", "AudioSource"}},
            footsteps,
            {{"type", "ThirdPersonUserControl"}}}}};
}

// The box is 1 high and centred at y = -0.5, so its top lies at y = 0; it reaches 30 units from
// the origin along x and z.
const json kGround = {{"name", "Ground"},
                      {"position", {0, -0.5, 0}},
                      {"components", {{{"type", "BoxCollider"}, {"size", {60, 1, 60}}}}}};

struct FootstepsTest : ::testing::Test {
  TestRuntime t;
  // Bound through t, so t has to stay declared above it: members are initialised in declaration
  // order.
  eng::ScriptedInput& input = eng::Input::of(t.rt())->scripted();

  void SetUp() override {
    t->assets().setData({{"audio", {{"A", {{"length", 0.3}}}, {"B", {{"length", 0.3}}}, {"C", {{"length", 0.3}}}}}});
  }
  void load(std::vector<json> objects) {
    objects.push_back(kGround);
    t.load({{"objects", objects}});
    t.frames(10);  // settle on the ground
  }
  game::CharacterFootsteps& steps(const char* path = "Walker") { return t.get<game::CharacterFootsteps>(path); }
  // Reads through the registry instead of the C++ member, as JSON. The name must be a registered
  // field, since the lookup result is dereferenced directly.
  json field(const char* name, const char* path = "Walker") {
    return t->registry().find<game::CharacterFootsteps>()->findField(name)->write(steps(path));
  }
  // The one-shots `path` played: clip names, or the frames they played at.
  std::vector<std::string> clips(const char* path = "Walker") { return played(path, "clip"); }
  std::vector<std::string> frames(const char* path) { return played(path, "frame"); }
  // Non-string values are dumped to text, so clip names and frame numbers fit the same list type.
  // Events keep their recorded order and add up over the whole test.
  std::vector<std::string> played(const char* path, const char* key) {
    std::vector<std::string> out;
    for (const auto& e : t->trace().recorded())
      if (e["event"] == "audio one-shot" && e["object"] == path)
        out.push_back(e[key].is_string() ? e[key].get<std::string>() : e[key].dump());
    return out;
  }
  // Everything held is released at the end, so a test that needs a key still down for its checks
  // holds the axis itself.
  void walk(double seconds) {
    input.holdAxis("Vertical", 1.0f);
    t.run(seconds);
    input.releaseAll();
  }
};

}  // namespace

TEST_F(FootstepsTest, GaitFieldsAreTheComponentsOwn) {
  // The two numbers come from the scene; the animation multiplier and the sound switch are left
  // out on purpose, to pin their defaults.
  load({walker("Walker", {0, 0, 0}, {{"m_StepInterval", 0.8}, {"m_MoveSpeedMultiplier", 1.46}})});
  EXPECT_EQ(steps().m_MoveSpeedMultiplier, 1.46f);
  EXPECT_EQ(steps().m_AnimSpeedMultiplier, 1.0f);
  EXPECT_EQ(steps().m_StepInterval, 0.8f);
  EXPECT_FALSE(steps().footsSoundActive);  // off unless scene data says otherwise
}

TEST_F(FootstepsTest, StepsFallDueOnlyWhileMoving) {
  load({walker("Walker", {0, 0, 0}, {{"m_StepInterval", 0.3}, {"footsSoundActive", true},
                                     {"m_FootstepSounds", {"A", "B", "C"}}})});
  t.run(1.0);  // at rest
  EXPECT_EQ(field("m_StepCycle"), 0.0f);
  EXPECT_TRUE(clips().empty());

  // About 50 moves of length 1 a second: the cycle gains 0.02 each; steps at 0.02, 0.34, 0.66, 0.98.
  walk(1.0);
  const float cycle = field("m_StepCycle").get<float>();
  EXPECT_NEAR(cycle, 1.0f, 0.021f);
  // Each step sets the mark to the current cycle plus the interval: the step at 0.02 puts it at
  // 0.32, and the cycle passes that at 0.34. The tolerance is far below one gain of 0.02, so a
  // step taken one update early or late fails here.
  EXPECT_NEAR(field("m_NextStep").get<float>(), 0.98f + 0.3f, 1e-5);
  EXPECT_EQ(clips().size(), 4u);

  t.run(1.0);  // stopped again
  EXPECT_EQ(clips().size(), 4u);
}

// Input held but the body does not move: the cycle stands still, whatever the move length.
TEST_F(FootstepsTest, BodyAtRestDoesNotAdvanceTheCycle) {
  load({walker("Walker", {0, 0, 0}, {{"footsSoundActive", true}, {"m_FootstepSounds", {"A", "B"}}})});
  auto& body = t.get<eng::Rigidbody>("Walker");
  // Cleared by hand so the result does not hang on any speed left from settling. Both calls below
  // pass the same move length; only the velocity differs.
  body.setVelocity(eng::Vec3(0.0f));
  steps().ProgressStepCycle(1.0f);
  EXPECT_EQ(field("m_StepCycle"), 0.0f);
  EXPECT_TRUE(clips().empty());
  body.setVelocity(eng::Vec3(0, 0, 1));
  steps().ProgressStepCycle(1.0f);
  EXPECT_EQ(field("m_StepCycle"), 0.02f);
  EXPECT_EQ(clips().size(), 1u);
}

TEST_F(FootstepsTest, SoundSwitchedBackOnKeepsTheRhythm) {
  const json clipsAB = {"A", "B"};
  // Same settings and same input for both; only the sound switch differs, which makes Control the
  // reference for when steps fall due.
  load({walker("Walker", {0, 0, 0}, {{"m_StepInterval", 0.3}, {"m_FootstepSounds", clipsAB}}),
        walker("Control", {5, 0, 0}, {{"m_StepInterval", 0.3}, {"footsSoundActive", true},
                                      {"m_FootstepSounds", clipsAB}})});
  input.holdAxis("Vertical", 1.0f);
  t.run(1.5);
  EXPECT_TRUE(clips("Walker").empty());
  EXPECT_EQ(field("m_NextStep", "Walker"), field("m_NextStep", "Control"));  // the mark moved on silently
  // Control has been heard from the start, so its steps up to here must be cut off before the two
  // lists can be compared.
  const std::size_t before = frames("Control").size();

  steps("Walker").footsSoundActive = true;
  t.run(1.5);
  std::vector<std::string> control = frames("Control");
  control.erase(control.begin(), control.begin() + long(before));
  // Frames are compared, not clip names: only Control's clip list has been drawn from so far, so
  // the names may differ while the timing agrees.
  EXPECT_EQ(frames("Walker"), control);  // no catch-up burst
  EXPECT_FALSE(control.empty());
}

TEST_F(FootstepsTest, AirborneStepsAreSilent) {
  // x and z of 100 lie far beyond the ground's edge at 30, so the body has nothing to land on
  // during the test.
  load({walker("Walker", {100, 50, 100}, {{"m_StepInterval", 0.1}, {"footsSoundActive", true},
                                         {"m_FootstepSounds", {"A", "B"}}})});
  ASSERT_FALSE(steps().isGrounded());
  walk(0.5);
  // Half a second is about 25 moves of 0.02, a cycle near 0.5. The mark being ahead of it shows
  // that steps did fall due and were passed over without sound.
  EXPECT_GT(field("m_StepCycle").get<float>(), 0.4f);
  EXPECT_GT(field("m_NextStep").get<float>(), field("m_StepCycle").get<float>());
  EXPECT_TRUE(clips().empty());
}

TEST_F(FootstepsTest, ClipChoice) {
  // A list of fewer than two clips plays nothing. With two, the drawn clip trades places with slot
  // 0, so the other one is the only choice next time and the order is a fixed alternation.
  struct Case {
    json sounds;
    std::vector<std::string> expected;
  } cases[] = {
      {json::array(), {}},
      {{"A"}, {}},
      // Steps at cycle 0.02, 0.18, 0.34, ... 0.98; slot 0 ("A") is never drawn first.
      {{"A", "B"}, {"B", "A", "B", "A", "B", "A", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sounds.dump());
    TestRuntime fresh;
    // SetUp() gave the clips to the fixture's runtime only, so each fresh one needs its own copy
    // of the data.
    fresh->assets().setData(t->assets().data());
    fresh.load({{"objects", {walker("Walker", {0, 0, 0}, {{"m_StepInterval", 0.15}, {"footsSoundActive", true},
                                                          {"m_FootstepSounds", c.sounds}}),
                             kGround}}});
    fresh.frames(10);
    eng::Input::of(fresh.rt())->scripted().holdAxis("Vertical", 1.0f);
    fresh.run(1.0);
    std::vector<std::string> heard;
    for (const auto& e : fresh->trace().recorded())
      if (e["event"] == "audio one-shot") heard.push_back(e["clip"]);
    EXPECT_EQ(heard, c.expected);
    // Lists too short to draw from are passed over without a log line.
    EXPECT_TRUE(fresh->log().lines().empty());
  }
}

TEST_F(FootstepsTest, ThreeClipsNeverRepeatAndSlotZeroHoldsTheLast) {
  load({walker("Walker", {0, 0, 0}, {{"m_StepInterval", 0.05}, {"footsSoundActive", true},
                                     {"m_FootstepSounds", {"A", "B", "C"}}})});
  walk(2.0);
  const std::vector<std::string> heard = clips();
  // A mark 0.05 ahead is passed after three gains of 0.02, so about 100 moves give some 33 steps,
  // enough for the checks below to mean something.
  ASSERT_GT(heard.size(), 20u);
  EXPECT_NE(heard.front(), "A");  // slot 0 is never drawn
  for (std::size_t i = 1; i < heard.size(); ++i) EXPECT_NE(heard[i], heard[i - 1]) << "step " << i;
  for (const char* name : {"A", "B", "C"}) EXPECT_NE(std::count(heard.begin(), heard.end(), name), 0) << name;
  const json sounds = field("m_FootstepSounds");
  // The last clip played sits in slot 0, outside the draw, which is what rules out a repeat. The
  // size check shows that clips are swapped, not added or dropped.
  EXPECT_EQ(sounds[0], heard.back());
  EXPECT_EQ(sounds.size(), 3u);
}

TEST_F(FootstepsTest, IntervalOfZeroOrLessStepsOnEveryMovingUpdate) {
  // With 0 the mark equals the cycle, and with -1 it falls behind it (0.02 gives -0.98), so the
  // next gain passes it either way.
  for (float interval : {0.0f, -1.0f}) {
    SCOPED_TRACE(interval);
    TestRuntime fresh;
    fresh->assets().setData(t->assets().data());
    fresh.load({{"objects", {walker("Walker", {0, 0, 0}, {{"m_StepInterval", interval}, {"footsSoundActive", true},
                                                          {"m_FootstepSounds", {"A", "B"}}}),
                             kGround}}});
    fresh.frames(10);
    // Counts over the whole trace, so a later call returning the same number means nothing was
    // played in between.
    auto count = [&] {
      return std::count_if(fresh->trace().recorded().begin(), fresh->trace().recorded().end(),
                           [](const auto& e) { return e["event"] == "audio one-shot"; });
    };
    fresh.run(1.0);
    EXPECT_EQ(count(), 0);
    auto& in = eng::Input::of(fresh.rt())->scripted();
    in.holdAxis("Vertical", 1.0f);
    fresh.run(1.0);
    // One step per moving update; each gains 0.02 of cycle.
    const float cycle = fresh->registry()
                            .find<game::CharacterFootsteps>()
                            ->findField("m_StepCycle")
                            ->write(fresh.get<game::CharacterFootsteps>("Walker"))
                            .get<float>();
    // Rounding removes the small error of adding 0.02 many times: a cycle near 1.0 gives 50
    // updates.
    const long moving = std::lround(cycle / 0.02f);
    EXPECT_GE(moving, 49);
    EXPECT_EQ(count(), moving);
    in.releaseAll();
    fresh.run(1.0);  // at rest again, with the mark never ahead of the cycle: silence
    EXPECT_EQ(count(), moving);
  }
}

TEST_F(FootstepsTest, CrouchingStopsTheCycle) {
  load({walker("Walker", {0, 0, 0}, {{"m_StepInterval", 0.1}, {"footsSoundActive", true},
                                     {"m_FootstepSounds", {"A", "B"}}})});
  // The crouch gets two frames to take hold before any movement; an upright move would already
  // advance the cycle, which must stay exactly 0.
  input.holdKey(eng::Key::C);
  t.frames(2);
  input.holdAxis("Vertical", 1.0f);
  t.run(1.0);
  ASSERT_TRUE(steps().crouching());
  EXPECT_GT(t.obj("Walker").position().z, 0.5f);  // it does move, crouched
  EXPECT_EQ(field("m_StepCycle"), 0.0f);
  EXPECT_TRUE(clips().empty());
}
