// The mission countdown: game-time counting, the label text, the warning and the failure.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/ui/Text.h"
#include "game/story/Timeing.h"
#include "tests/support/TestRuntime.h"

using testsupport::TestRuntime;

namespace {

// Runs the countdown component in a small scene and checks what the player would see of it: label
// text, warning, failure panel and time scale. SetUp loads the scene, runs one frame so that the
// component starts, and sets the time scale to 1. A test then may change missionTime, calls
// StartMission and advances time with step or run. Results are read back from the scene objects,
// from the component's own time field through left, and from the runtime's trace through events,
// which needs a start index taken before the action under test.
struct TimeingTest : ::testing::Test {
  TestRuntime t;

  void SetUp() override {
    // The scene's AudioSource and Animator refer to "Beep" and "TimeLabel" by name, so this data
    // is set before the scene is loaded.
    t->assets().setData({
        {"audio", {{"Beep", {{"length", 30}}}}},
        {"controllers",
         {{"TimeLabel", {{"default", "New State"},
                         {"states", {{"New State", {{"loop", true}}}, {"Time Anim", {{"length", 1}, {"loop", true}}}}}}}}},
    });
    t.load({{"objects",
             {{{"name", "Canvas"},
               {"children",
                {{{"name", "Time"},
                  {"components", {{{"type", "Text"}, {"text", "-"}}, {{"type", "Animator"}, {"controller", "TimeLabel"}}}}},
                 {{"name", "Warning"},
                  {"active", false},
                  {"components", {{{"type", "AudioSource"}, {"clip", "Beep"}, {"playOnEnable", true}}}}}}}},
              {{"name", "Failed"}},
              {{"name", "Mission"},
               {"components",
                {{{"type", "Timeing"},
                  {"MissionFailed", "Failed"},
                  {"Canvas", "Canvas"},
                  {"timeText", "Canvas/Time"},
                  {"TimeEnding", "Canvas/Warning"}}}}}}}});
    t.frames(1);
    // At scale 1 the dt handed to step is exactly the game time that the countdown loses.
    t->time().setTimeScale(1.0f);
  }

  game::Timeing& timer() { return t.get<game::Timeing>("Mission"); }
  std::string label() { return t.get<eng::Text>("Canvas/Time").text; }
  bool active(const char* path) { return t.obj(path).activeInHierarchy(); }
  float left() {
    // The remaining time is read by its registered field name, so the string has to keep the
    // spelling "currntTime".
    return t->registry().find<game::Timeing>()->findField("currntTime")->write(timer()).get<float>();
  }
  bool failed() { return active("Failed"); }
  // Frames of exactly `dt` seconds of game time at time scale 1.
  void step(int n, double dt) { t.frames(n, dt); }
  // Activity, time scale and animation events recorded since `from`.
  std::vector<std::string> events(std::size_t from) {
    // The recorded order is kept, so a comparison checks the sequence as well as the set of
    // events. Time scale values go through std::to_string of a float, and an expected value has to
    // be built the same way.
    std::vector<std::string> out;
    const auto& rec = t->trace().recorded();
    for (std::size_t i = from; i < rec.size(); ++i) {
      const std::string e = rec[i]["event"];
      if (e == "object shown" || e == "object hidden") out.push_back(e + " " + rec[i]["object"].get<std::string>());
      if (e == "time scale changed") out.push_back(e + " " + std::to_string(rec[i]["value"].get<float>()));
      if (e == "animation state played") out.push_back("played " + rec[i]["state"].get<std::string>());
    }
    return out;
  }
};

}  // namespace

TEST_F(TimeingTest, SceneStartHidesPanelAndLabel) {
  EXPECT_FALSE(failed());
  EXPECT_FALSE(active("Canvas/Time"));
  EXPECT_TRUE(active("Canvas"));
  EXPECT_EQ(timer().missionTime, 100.0f);
}

TEST_F(TimeingTest, StartShowsLabelAndPlaysItsAnimation) {
  timer().StartMission();
  EXPECT_TRUE(active("Canvas/Time"));
  EXPECT_EQ(t.get<eng::Animator>("Canvas/Time").currentState(), "Time Anim");
  // 100 - 0.5 leaves 99.5, and the label still reads 100: it is rounded, not cut off.
  step(1, 0.5);
  EXPECT_EQ(label(), "100");  // 99.5 rounds away from zero
}

// Steps of 0.5 s hit the thresholds exactly: 11 -> 10.5, 10.0, 9.5, ... 0.5, 0.0.
TEST_F(TimeingTest, LabelWarningAndFailureOnBothSidesOfTheThresholds) {
  // From 11.0, frame 1 leaves 10.5 (label 11, no warning), frame 2 leaves 10.0 (warning on, so the
  // limit itself counts), frame 21 leaves 0.5 (label 1) and frame 22 leaves 0.0, which already
  // fails the mission and hides the warning.
  timer().missionTime = 11.0f;
  timer().StartMission();
  struct Row {
    int frame;
    const char* text;
    bool warning;
    bool failed;
  } rows[] = {{1, "11", false, false}, {2, "10", true, false}, {3, "10", true, false},
              {21, "1", true, false},  {22, "0", false, true}};
  int done = 0;
  for (const Row& r : rows) {
    // Row frames are counted from the mission start, so only the difference is run: 1, 1, 1, 18
    // and 1 frames.
    step(r.frame - done, 0.5);
    done = r.frame;
    SCOPED_TRACE(r.frame);
    EXPECT_EQ(label(), r.text);
    EXPECT_EQ(active("Canvas/Warning"), r.warning);
    EXPECT_EQ(failed(), r.failed);
  }
}

TEST_F(TimeingTest, FailureSlowsTimeShowsPanelAndHidesInterface) {
  timer().missionTime = 1.0f;
  timer().StartMission();
  // 0.625 is an exact binary fraction, so two steps from 1.0 leave exactly 0.375 and then -0.25.
  step(1, 0.625);
  EXPECT_EQ(label(), "0");  // 0.375
  EXPECT_FALSE(failed());
  step(1, 0.625);
  EXPECT_EQ(label(), "0");  // -0.25: never "-0"
  EXPECT_TRUE(failed());
  EXPECT_FLOAT_EQ(t->time().timeScale(), 0.4f);
  EXPECT_FALSE(active("Canvas"));
  // With Canvas hidden its children are inactive in the hierarchy anyway. activeSelf shows that
  // the label and the warning were switched off themselves and would not come back with the
  // canvas.
  EXPECT_FALSE(t.obj("Canvas/Time").activeSelf());
  EXPECT_FALSE(t.obj("Canvas/Warning").activeSelf());

  // Idle now: nothing counts any more.
  step(10, 0.5);
  // Ten steps of 0.5 s at time scale 0.4 are 2 s of game time, so a countdown still running would
  // have reached -2.25.
  EXPECT_FLOAT_EQ(left(), -0.25f);
}

TEST_F(TimeingTest, FrameJumpingPastBothThresholdsWarnsThenFails) {
  timer().missionTime = 12.0f;
  timer().StartMission();
  const std::size_t from = t->trace().recorded().size();
  // One frame takes 12 to -1.5 and crosses both the warning limit of 10 and zero.
  step(1, 13.5);
  EXPECT_EQ(label(), "-2");  // -1.5, halves away from zero
  // The warning is shown first even though failure follows in the same frame. "New State" is
  // played before the label is hidden, because the animator of a hidden label plays nothing.
  EXPECT_EQ(events(from), (std::vector<std::string>{
                              "object shown Canvas/Warning", "time scale changed " + std::to_string(0.4f),
                              "object shown Failed", "object hidden Canvas/Warning", "played New State",
                              "object hidden Canvas/Time",
                              "object hidden Canvas"}));
}

TEST_F(TimeingTest, ShortMissionWarnsOnItsFirstFrame) {
  for (float seconds : {10.0f, 5.0f}) {
    SCOPED_TRACE(seconds);
    // The second round starts over while the first is still running, so the check before the step
    // also shows that StartMission hides a warning left on. Even with 5 s on the clock, the
    // warning waits for the first counted frame.
    timer().missionTime = seconds;
    timer().StartMission();
    EXPECT_FALSE(active("Canvas/Warning"));
    step(1, 1.0 / 60.0);
    EXPECT_TRUE(active("Canvas/Warning"));
    EXPECT_FALSE(failed());
  }
}

TEST_F(TimeingTest, CountsScaledGameTime) {
  struct Case {
    float scale;
    double runningAt;  // real seconds
    // The mission lasts the default 100 s of game time: 100 / 1.3 is about 76.92 real seconds and
    // 100 / 1.4 about 71.43, each between its two limits.
    double failedBy;
  } cases[] = {{1.3f, 76.8, 77.0}, {1.4f, 71.3, 71.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    t.obj("Failed").setActive(false);  // undo the previous case's failure
    t.obj("Canvas").setActive(true);
    t->time().setTimeScale(c.scale);
    timer().StartMission();
    t.run(c.runningAt);
    EXPECT_FALSE(failed());
    t.run(c.failedBy - c.runningAt);
    EXPECT_TRUE(failed());
  }
}

TEST_F(TimeingTest, StandsStillAtTimeScaleZero) {
  t->time().setTimeScale(0.0f);
  timer().StartMission();
  t.run(30.0);
  EXPECT_FLOAT_EQ(left(), 100.0f);
  // The scene gives the label the text "-", so "100" shows that the text is written even while no
  // time passes.
  EXPECT_EQ(label(), "100");
  t->time().setTimeScale(1.0f);
  step(1, 0.5);
  // 99.5 rounds back to 100, so only the remaining time below reveals that the countdown moved.
  EXPECT_EQ(label(), "100");
  EXPECT_FLOAT_EQ(left(), 99.5f);
}

TEST_F(TimeingTest, RestartWhileRunningStartsOverAndHidesTheWarning) {
  timer().missionTime = 12.0f;
  timer().StartMission();
  step(5, 0.5);  // 9.5 left
  ASSERT_TRUE(active("Canvas/Warning"));
  // No EndMission comes in between: starting again is enough to reset the time to 12 and hide the
  // warning. The next step leaves 11.5, which reads 12.
  timer().StartMission();
  EXPECT_FALSE(active("Canvas/Warning"));
  EXPECT_FLOAT_EQ(left(), 12.0f);
  step(1, 0.5);
  EXPECT_EQ(label(), "12");
  EXPECT_FALSE(active("Canvas/Warning"));
}

TEST_F(TimeingTest, EndMissionStopsTheCountdown) {
  timer().missionTime = 12.0f;
  timer().StartMission();
  step(5, 0.5);
  // Taken after the steps, so the warning shown during them is not among the compared events.
  const std::size_t from = t->trace().recorded().size();
  timer().EndMission();
  EXPECT_EQ(events(from), (std::vector<std::string>{"object hidden Canvas/Warning", "played New State",
                                                    "object hidden Canvas/Time"}));
  // 15 s is more than the 9.5 s left, so a countdown still running would have failed the mission.
  step(30, 0.5);
  EXPECT_FLOAT_EQ(left(), 9.5f);
  EXPECT_FALSE(failed());
  EXPECT_FLOAT_EQ(t->time().timeScale(), 1.0f);
}

TEST_F(TimeingTest, EndMissionWhileIdleOnlyHidesAndItsHiddenLabelPlaysNothing) {
  const std::size_t from = t->trace().recorded().size();
  timer().EndMission();
  EXPECT_TRUE(events(from).empty());  // all hidden already; a hidden label's animator plays nothing
  EXPECT_TRUE(active("Canvas"));
  EXPECT_FALSE(failed());
  EXPECT_FLOAT_EQ(t->time().timeScale(), 1.0f);
}
