/*
 * Drives Animator and ClipAnimation frame by frame and checks states, events, hooks, transitions,
 * curves and root motion. The tests load a small scene from in-memory JSON, call play() or set
 * parameters, advance a number of frames and compare the result with what the JSON prescribes.
 * Frame counts stand for time at 60 frames a second, so 30 frames are 0.5 s at time scale 1. Two
 * fixtures build the scenes: one for states, events and hooks, the other for transitions and
 * curves with a controller passed in. Component types, then assets, must be in place before the
 * scene that names them loads.
 */
#include "engine/anim/Animator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/ClipAnimation.h"
#include "engine/render/Light.h"
#include "engine/ui/Image.h"
#include "engine/runner/ScenarioRunner.h"
#include "tests/support/TestRuntime.h"

namespace {

testsupport::TestOptions engineOnly(int memoryMb = 4096) {
  testsupport::TestOptions o;
  o.withGame = false;
  o.memoryMb = memoryMb;
  return o;
}

using eng::Animator;
using nlohmann::json;

// Records the hook calls it gets, and switches root motion off for its state, as game hooks do.
class RecordingHook : public eng::StateHook {
 public:
  std::vector<std::string> calls;

 protected:
  // Enter and exit write fixed values and do not restore the earlier one: after an exit root
  // motion is on, whatever it was before the enter. Tests that read applyRootMotion() later rely
  // on this.
  void onStateEnter(Animator& a, std::string_view state) override {
    calls.push_back("enter " + std::string(state));
    a.setApplyRootMotion(false);
  }
  void onStateExit(Animator& a, std::string_view state) override {
    calls.push_back("exit " + std::string(state));
    a.setApplyRootMotion(true);
  }
};

// The target of animation events.
class EventSink : public eng::Component {
 public:
  std::vector<std::string> calls;
  // Records the frame number so that a test can pin the call to one exact frame and not just to
  // its having happened.
  void bump() { calls.push_back("bump@" + std::to_string(runtime().time().frameCount())); }
  void add(int n) { calls.push_back("add " + std::to_string(n)); }
  // Calls back into the animator while that animator is still running its events. It finds the
  // animator by the object name "Door", so it works only in a scene that has such an object.
  void jump() { calls.push_back("jump"); runtime().findPath("Door")->getComponent<Animator>()->play("Open"); }
  static void reflect(eng::ClassBuilder<EventSink>& b) {
    // These names are what the "op" of an animation event refers to. "Missing" in the asset data
    // is deliberately absent here, to provoke the warning.
    b.op("Bump", &EventSink::bump);
    b.op("Add", &EventSink::add);
    b.op("Jump", &EventSink::jump);
  }
};

// Times are chosen to fall on whole frames: 0.25 s is frame 15 and 0.5 s frame 30. Opening has an
// event exactly at its end, Broken names an operation nobody has, and Jumpy leaves itself at its
// first event so that its second must not fire.
const json kAssets = {
    {"controllers",
     {{"Door",
       {{"default", "Closed"},
        {"states",
         {{"Closed", {{"length", 1.0}, {"loop", true}}},
          {"Opening",
           {{"length", 0.5},
            {"next", "Open"},
            {"events", {{{"time", 0.25}, {"op", "Bump"}}, {{"time", 0.5}, {"op", "Add"}, {"arg", 3}}}}}},
          {"Open", {{"length", 0.5}}},
          {"Spin", {{"length", 0.5}, {"loop", true}, {"events", {{{"time", 0.1}, {"op", "Bump"}}}}}},
          {"Broken", {{"length", 0.2}, {"events", {{{"time", 0.1}, {"op", "Missing"}}}}}},
          {"Jumpy", {{"length", 1.0}, {"events", {{{"time", 0.1}, {"op", "Jump"}}, {{"time", 0.2}, {"op", "Bump"}}}}}}}},
        {"parameters", {{"UpDown", "bool"}, {"Speed", {{"type", "float"}, {"default", 0.5}}}}}}}}},
    {"clips", {{"init", {{"length", 1.0}}}, {"loop", {{"length", 2.0}, {"loop", true}}}}}};

struct Fixture {
  testsupport::TestRuntime t{engineOnly()};
  // The components in `extra` go after the Animator and the EventSink in the order given, so the
  // first RecordingHook passed in is number 0 when the tests fetch it by index.
  explicit Fixture(bool enabled = true, json extra = json::array()) {
    // The scene names its components by string, so both types have to be registered before the
    // load below.
    t->registry().add<RecordingHook, eng::StateHook>("RecordingHook");
    t->registry().add<EventSink>("EventSink");
    t->assets().setData(kAssets);
    json comps = {{{"type", "Animator"}, {"controller", "Door"}, {"enabled", enabled}, {"applyRootMotion", true}},
                  {{"type", "EventSink"}}};
    for (const auto& c : extra) comps.push_back(c);
    t.load({{"objects", {{{"name", "Door"}, {"components", comps}}}}});
  }
  Animator& anim() { return t.get<Animator>("Door"); }
  EventSink& sink() { return t.get<EventSink>("Door"); }
  // Counts the trace records with this event name; a record without an "event" key counts as an
  // empty name.
  std::size_t traced(const std::string& event) {
    std::size_t n = 0;
    for (const auto& e : t->trace().recorded())
      if (e.value("event", "") == event) ++n;
    return n;
  }
};

TEST(Animator, UnknownStatesAndParametersWarnAndChangeNothing) {
  Fixture f;
  Animator& a = f.anim();
  a.play("Opening");
  // Six frames give a state time that is not 0, so a restart of Opening by the failed play() below
  // would show.
  f.t.frames(6);
  const double time = a.stateTime();
  const std::size_t played = f.traced("animation state played");

  a.play("Nope");
  EXPECT_TRUE(f.t->log().contains("Animator on \"Door\": no state \"Nope\""));
  EXPECT_EQ(a.currentState(), "Opening");
  EXPECT_EQ(a.stateTime(), time);
  EXPECT_EQ(f.traced("animation state played"), played);

  struct Case {
    const char* what;
    std::function<void()> call;
    const char* warning;
  };
  // Neither an unknown name nor a parameter of another type may change a value: after each row
  // UpDown must still be false and Speed still its declared 0.5.
  const std::vector<Case> cases{
      {"set unknown bool", [&] { a.setBool("Nope", true); }, "set bool: no parameter \"Nope\""},
      {"set unknown float", [&] { a.setFloat("Nope", 1.0f); }, "set float: no parameter \"Nope\""},
      {"bool set on a float", [&] { a.setBool("Speed", true); }, "parameter \"Speed\" is a float"},
      {"float set on a bool", [&] { a.setFloat("UpDown", 2.0f); }, "parameter \"UpDown\" is a bool"},
      {"get unknown", [&] { EXPECT_FALSE(a.getBool("Nope")); }, "get bool: no parameter \"Nope\""},
  };
  for (const auto& c : cases) {
    // Without clearing, a warning left by an earlier row could satisfy this one.
    f.t->log().clear();
    c.call();
    EXPECT_TRUE(f.t->log().contains(c.warning)) << c.what;
    EXPECT_FALSE(a.getBool("UpDown")) << c.what;
    EXPECT_EQ(a.getFloat("Speed"), 0.5f) << c.what;
  }
  // Refused sets leave no trace record either, so the records checked below come from the two
  // valid sets.
  EXPECT_EQ(f.traced("animation parameter set"), 0u);
  EXPECT_FALSE(a.hasParameter("Nope"));

  a.setBool("UpDown", true);
  a.setFloat("Speed", 2.0f);
  EXPECT_TRUE(a.getBool("UpDown"));
  EXPECT_EQ(a.getFloat("Speed"), 2.0f);
  const auto& last = f.t->trace().recorded().back();
  EXPECT_EQ(last["event"], "animation parameter set");
  EXPECT_EQ(last["name"], "Speed");
  EXPECT_EQ(last["value"], 2.0f);
}

TEST(Animator, DisabledPlaysNothingUntilEnabledThenItsDefaultState) {
  Fixture f(/*enabled=*/false);
  Animator& a = f.anim();
  EXPECT_EQ(a.currentState(), "");
  // While the animator is off this is dropped without a warning or a trace record, and it is not
  // remembered: enabling later enters Closed, not Opening. The 60 frames would have passed both of
  // Opening's events had it been playing.
  a.play("Opening");
  f.t.frames(60);
  EXPECT_EQ(a.currentState(), "");
  EXPECT_TRUE(f.sink().calls.empty());
  EXPECT_TRUE(f.t->log().lines().empty());
  EXPECT_EQ(f.traced("animation state played"), 0u);

  a.setEnabled(true);
  // Entered inside setEnabled() itself; no frame has run since.
  EXPECT_EQ(a.currentState(), "Closed");
  const auto& last = f.t->trace().recorded().back();
  EXPECT_EQ(last["event"], "animation state played");
  EXPECT_EQ(last["object"], "Door");
  EXPECT_EQ(last["state"], "Closed");

  // Hidden and shown again, it starts over from its default state.
  a.play("Open");
  f.t.obj("Door").setActive(false);
  EXPECT_EQ(a.currentState(), "");
  f.t.obj("Door").setActive(true);
  EXPECT_EQ(a.currentState(), "Closed");
  EXPECT_EQ(a.stateTime(), 0.0);
}

TEST(Animator, StateHooksGetEnterAndLeaveCalls) {
  Fixture f(true, json::array({{{"type", "RecordingHook"}, {"state", "Opening"}},
                               {{"type", "RecordingHook"}, {"state", "Open"}}}));
  Animator& a = f.anim();
  auto& onOpening = f.t.get<RecordingHook>("Door", 0);
  auto& onOpen = f.t.get<RecordingHook>("Door", 1);

  a.play("Opening");
  // Already off, because play() calls the enter hook before it returns.
  EXPECT_FALSE(a.applyRootMotion());
  f.t.frames(31);  // Opening ends and moves on to Open
  ASSERT_EQ(a.currentState(), "Open");
  EXPECT_EQ(onOpening.calls, (std::vector<std::string>{"enter Opening", "exit Opening"}));
  EXPECT_EQ(onOpen.calls, (std::vector<std::string>{"enter Open"}));

  // Played again while current: left and entered again. Switching the animator off leaves it.
  a.play("Open");
  a.setEnabled(false);
  // The replay gives "exit" before the second "enter", and the last "exit" comes from switching
  // the animator off. That exit is also why root motion is on again below.
  EXPECT_EQ(onOpen.calls, (std::vector<std::string>{"enter Open", "exit Open", "enter Open", "exit Open"}));
  EXPECT_TRUE(a.applyRootMotion());

  // A hook that is off is not called.
  a.setEnabled(true);
  onOpening.setEnabled(false);
  a.play("Opening");
  EXPECT_EQ(onOpening.calls.size(), 2u);
}

TEST(Animator, NonLoopingStateMovesOnToItsNextOrStaysAtItsEnd) {
  Fixture f;
  Animator& a = f.anim();
  a.play("Opening");
  f.t.frames(29);
  EXPECT_EQ(a.currentState(), "Opening");
  EXPECT_TRUE(a.isPlaying("Opening"));
  f.t.frames(1);  // 30 frames of 1/60 s reach the 0.5 s end
  EXPECT_EQ(a.currentState(), "Open");
  // The next state starts from exactly 0 in the frame that ended the old one.
  EXPECT_EQ(a.stateTime(), 0.0);

  f.t.frames(40);  // Open has no next state: it stays at its end
  EXPECT_EQ(a.currentState(), "Open");
  EXPECT_FALSE(a.isPlaying("Open"));
  // 40 frames would be 0.667 s, so the time is held at the length. The state stays current
  // although isPlaying() is now false: the two answer different questions.
  EXPECT_EQ(a.stateTime(), 0.5);

  // A looping state wraps and keeps playing.
  a.play("Closed");
  f.t.frames(90);
  EXPECT_TRUE(a.isPlaying("Closed"));
  // 90 frames are 1.5 s, which wraps to 0.5 in a state 1 s long. The tolerance allows for rounding
  // in the summed frame steps.
  EXPECT_NEAR(a.stateTime(), 0.5, 1e-5);

  // Nothing moves at time scale 0.
  f.t->time().setTimeScale(0.0f);
  const double t = a.stateTime();
  f.t.frames(30);
  EXPECT_EQ(a.stateTime(), t);
}

TEST(Animator, EventsCallTheirOperationAtTheirTime) {
  Fixture f;
  Animator& a = f.anim();
  EventSink& sink = f.sink();
  // Taken before play(), so that the frame of the event can be given as an offset: 15 frames
  // later, at 0.25 s.
  const auto start = f.t->time().frameCount();

  a.play("Opening");
  f.t.frames(14);
  EXPECT_TRUE(sink.calls.empty());
  f.t.frames(1);  // 15 frames pass 0.25 s
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"bump@" + std::to_string(start + 15)}));
  f.t.frames(15);  // the event at the very end fires before the state moves on
  EXPECT_EQ(sink.calls.back(), "add 3");
  EXPECT_EQ(a.currentState(), "Open");

  // A looping state fires its events once per cycle.
  sink.calls.clear();
  a.play("Spin");
  f.t.frames(60);
  // 60 frames are two cycles of 0.5 s, with the event due at 0.1 s and again at 0.6 s.
  EXPECT_EQ(sink.calls.size(), 2u);

  // An operation nobody has: a warning, the state carries on.
  a.play("Broken");
  f.t.frames(12);
  EXPECT_TRUE(f.t->log().contains("Animation event \"Missing\" of state \"Broken\" on \"Door\""));
  EXPECT_EQ(a.currentState(), "Broken");

  // An event that plays another state stops the rest of the old state's events.
  sink.calls.clear();
  a.play("Jumpy");
  // 20 frames are 0.333 s, past both the Jump at 0.1 s and the Bump at 0.2 s, so a Bump that was
  // still pending would have shown up.
  f.t.frames(20);
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"jump"}));
  EXPECT_EQ(a.currentState(), "Open");
}

TEST(Animator, ControllerFieldWrittenByAToolDropsTheOldState) {
  Fixture f;
  // Replaces the asset data while the animator is still using the Door controller, which no longer
  // exists under that name.
  f.t->assets().setData({{"controllers", {{"Tiny", {{"states", {{"Only", {{"length", 0.1}}}}}}}}}});
  Animator& a = f.anim();
  a.play("Spin");  // index past the end of Tiny's states
  eng::ScenarioRunner runner(f.t.rt(), testsupport::kFrameDt);
  // An empty string from runStep() means that the step succeeded. The field is written by name,
  // not through a call on the animator, so the animator has to cope with its controller changing
  // underneath it.
  ASSERT_EQ(runner.runStep(
                {{"set", {{"field", "Door"}, {"component", "Animator"}, {"name", "controller"}, {"value", "Tiny"}}}}, 1),
            "");
  f.t.frames(30);
  // The old state is gone and Tiny has no default to enter instead, so there is no state until one
  // is played.
  EXPECT_EQ(a.currentState(), "");
  a.play("Only");
  EXPECT_EQ(a.currentState(), "Only");
}

// ---------------------------------------------------------------------------------------------
// Transitions

const json kGate = {
    {"default", "Shut"},
    {"parameters",
     {{"Open", "bool"}, {"Wind", "float"}, {"Floor", "int"}, {"Kick", "trigger"}, {"Alarm", "bool"}}},
    {"states",
     {{"Shut",
       {{"length", 1.0},
        {"loop", true},
        {"transitions",
         {{{"to", "Opening"}, {"when", {{{"param", "Open"}, {"is", true}}}}},
          {{"to", "Rattle"}, {"when", {{{"param", "Wind"}, {"greater", 0.5}}}}},
          {{"to", "Calm"}, {"when", {{{"param", "Wind"}, {"less", -0.5}}}}},
          {{"to", "Lift"}, {"when", {{{"param", "Floor"}, {"equals", 3}}}}},
          {{"to", "Lift"}, {"when", {{{"param", "Floor"}, {"greater", 5}}}}},
          {{"to", "Kicked"}, {"when", {{{"param", "Kick"}}}}}}}}},
      {"Opening", {{"length", 0.5}, {"next", "Wide"}, {"transitions", {{{"to", "Shut"}, {"when", {{{"param", "Open"}, {"is", false}}}}}}}}},
      {"Wide", {{"length", 0.5}, {"transitions", {{{"to", "Shut"}, {"exitTime", 2.0}}}}}},
      {"Rattle", {{"length", 1.0}}},
      {"Calm", {{"length", 1.0}}},
      {"Lift", {{"length", 1.0}}},
      {"Kicked", {{"length", 0.1}, {"next", "Shut"}}},
      {"Siren", {{"length", 1.0}, {"loop", true}}}}},
    {"any", {{{"to", "Siren"}, {"when", {{{"param", "Alarm"}, {"is", true}}}}}}}};

// Loads one object named "Gate" whose animator uses the given controller. The caller may pass a
// description of the object with its own components, children or rotation; the animator is added
// to it.
struct Gate {
  testsupport::TestRuntime t{engineOnly()};
  explicit Gate(const json& controller = kGate, json object = json::object()) {
    t->registry().add<RecordingHook, eng::StateHook>("RecordingHook");
    t->assets().setData({{"controllers", {{"Gate", controller}}}});
    object["name"] = "Gate";
    // Needed because push_back below must find an array, and a description given only for its
    // other fields may have none. The Animator goes in last, after the caller's components.
    if (!object.contains("components")) object["components"] = json::array();
    object["components"].push_back({{"type", "Animator"}, {"controller", "Gate"}});
    t.load({{"objects", {object}}});
  }
  Animator& anim() { return t.get<Animator>("Gate"); }
  eng::SceneObject& obj(std::string_view path = "Gate") { return t.obj(path); }
};

TEST(AnimatorTransitions, ConditionsOnEachParameterKindLeadOnInTheSameFrame) {
  struct Case {
    const char* what;
    std::function<void(Animator&)> set;
    const char* state;  // after one frame; "Shut" when nothing is taken
  };
  // Shut has two transitions to Lift, which together act as an "or": 3 takes the one with
  // "equals", 6 the one with "greater", and 4 fits neither. "greater" is strict, so a Wind of
  // exactly 0.5 stays in Shut.
  const std::vector<Case> cases{
      {"bool true", [](Animator& a) { a.setBool("Open", true); }, "Opening"},
      {"float above", [](Animator& a) { a.setFloat("Wind", 0.6f); }, "Rattle"},
      {"float at the threshold", [](Animator& a) { a.setFloat("Wind", 0.5f); }, "Shut"},
      {"float below", [](Animator& a) { a.setFloat("Wind", -0.6f); }, "Calm"},
      {"int equal", [](Animator& a) { a.setInteger("Floor", 3); }, "Lift"},
      {"int not equal, not greater", [](Animator& a) { a.setInteger("Floor", 4); }, "Shut"},
      {"int greater", [](Animator& a) { a.setInteger("Floor", 6); }, "Lift"},
      {"trigger", [](Animator& a) { a.setTrigger("Kick"); }, "Kicked"},
      {"trigger set and reset", [](Animator& a) { a.setTrigger("Kick"); a.resetTrigger("Kick"); }, "Shut"},
      {"nothing", [](Animator&) {}, "Shut"},
  };
  for (const auto& c : cases) {
    // A new scene for each row, since parameters and the current state would otherwise carry over.
    Gate g;
    Animator& a = g.anim();
    c.set(a);
    g.t.frames(1);
    EXPECT_EQ(a.currentState(), c.state) << c.what;
  }
}

TEST(AnimatorTransitions, TriggersAreConsumedAndExitTimesWait) {
  Gate g;
  Animator& a = g.anim();
  a.setTrigger("Kick");
  EXPECT_TRUE(a.isTriggerSet("Kick"));
  g.t.frames(1);
  EXPECT_EQ(a.currentState(), "Kicked");
  EXPECT_FALSE(a.isTriggerSet("Kick"));  // taken: it does not fire again when Kicked hands back
  // Kicked lasts 0.1 s, or 6 frames, and then hands back to Shut. A trigger still set would send
  // Shut to Kicked again during the 30 frames that follow.
  g.t.frames(7);
  EXPECT_EQ(a.currentState(), "Shut");
  g.t.frames(30);
  EXPECT_EQ(a.currentState(), "Shut");

  // Opening ends into Wide (next), which stays at its end and leaves after 2 s in it.
  a.setBool("Open", true);
  g.t.frames(1);
  ASSERT_EQ(a.currentState(), "Opening");
  g.t.frames(30);
  ASSERT_EQ(a.currentState(), "Wide");
  a.setBool("Open", false);  // Wide has no transition on Open
  // The exit time of 2 s is longer than Wide's 0.5 s, so time spent in the state must go on
  // counting after the state has reached its end. 119 frames are 1.983 s, and the next one reaches
  // 2.
  g.t.frames(119);
  EXPECT_EQ(a.currentState(), "Wide");
  EXPECT_FALSE(a.isPlaying("Wide"));
  g.t.frames(1);
  EXPECT_EQ(a.currentState(), "Shut");
}

TEST(AnimatorTransitions, AnyStateInterruptsWithoutRestartingItselfAndPlayStillJumps) {
  Gate g;
  Animator& a = g.anim();
  a.setBool("Open", true);
  g.t.frames(10);
  ASSERT_EQ(a.currentState(), "Opening");
  a.setBool("Alarm", true);
  g.t.frames(1);
  EXPECT_EQ(a.currentState(), "Siren");
  g.t.frames(30);
  EXPECT_EQ(a.currentState(), "Siren");
  // Siren was entered in the single frame above, which added nothing to its time; the 30 after it
  // make 0.5 s. Entering it anew on each frame would keep the time near 0.
  EXPECT_NEAR(a.stateTime(), 0.5, 1e-6);  // not entered again while the alarm holds

  // A state played by name is entered at once, transitions or not; the next frame's check follows.
  a.setBool("Alarm", false);
  a.play("Rattle");
  EXPECT_EQ(a.currentState(), "Rattle");
  EXPECT_EQ(a.stateTime(), 0.0);
  a.play("Shut");
  EXPECT_EQ(a.currentState(), "Shut");
  g.t.frames(1);
  EXPECT_EQ(a.currentState(), "Opening");  // Open is still true
}

// ---------------------------------------------------------------------------------------------
// Curves

const json kCurves = {
    {"default", "Rest"},
    {"states",
     {{"Rest", {{"length", 1.0}, {"loop", true}}},
      {"Swing",
       {{"curves",
         {{{"property", "position"}, {"keys", {{0, {0, 0, 0}}, {1, {2, 0, 0}}, {2, {2, 4, 0}}}}},
          {{"path", "Arm/Hand"}, {"property", "euler"}, {"keys", {{0, {0, 0, 0}}, {2, {0, 90, 0}}}}},
          {{"path", "Arm"}, {"property", "scale"}, {"keys", {{0, {1, 1, 1}}, {2, {3, 1, 1}}}}},
          {{"path", "Arm/Lamp"}, {"property", "active"}, {"keys", {{0, true}, {1.5, false}}}},
          {{"path", "Arm/Lamp"}, {"component", "Light"}, {"field", "intensity"}, {"keys", {{0, 0}, {2, 8}}}},
          {{"component", "Image"}, {"field", "color.a"}, {"keys", {{0, 1}, {2, 0}}}}}}}},
      {"Bob", {{"length", 1.0}, {"loop", true}, {"curves", {{{"property", "position"}, {"keys", {{0, {0, 0, 0}}, {1, {0, 1, 0}}}}}}}}}}}};

// Supplies the targets that the Swing curves name: the Image on the object itself, Arm, Arm/Hand,
// and Arm/Lamp with its Light.
json armObject() {
  return {{"components", {{{"type", "Image"}}}},
          {"children",
           {{{"name", "Arm"},
             {"children",
              {{{"name", "Hand"}}, {{"name", "Lamp"}, {"components", {{{"type", "Light"}, {"intensity", 1.0}}}}}}}}}}};
}

TEST(AnimatorCurves, MoveTheObjectDescendantsAndFieldsOnGameTime) {
  Gate g(kCurves, armObject());
  Animator& a = g.anim();
  eng::SceneObject& gate = g.obj();
  eng::SceneObject& hand = g.obj("Gate/Arm/Hand");
  eng::SceneObject& arm = g.obj("Gate/Arm");
  eng::SceneObject& lamp = g.obj("Gate/Arm/Lamp");
  auto& light = g.t.get<eng::Light>("Gate/Arm/Lamp");
  auto& image = g.t.get<eng::Image>("Gate");
  a.play("Swing");
  g.t.frames(30);  // 0.5 s
  // Values are interpolated linearly between keys. At 0.5 s the position is halfway from 0 to 2,
  // giving 1, while the 2 s curves are a quarter through: 90 gives 22.5, scale 1 to 3 gives 1.5,
  // intensity 8 gives 2 and alpha 1 to 0 gives 0.75.
  EXPECT_NEAR(gate.localPosition().x, 1.0f, 1e-4);
  EXPECT_NEAR(gate.localPosition().y, 0.0f, 1e-4);
  EXPECT_NEAR(hand.localEulerAngles().y, 22.5f, 1e-3);
  EXPECT_NEAR(arm.localScale().x, 1.5f, 1e-4);
  EXPECT_TRUE(lamp.activeSelf());
  EXPECT_NEAR(light.intensity(), 2.0f, 1e-4);
  EXPECT_NEAR(image.color.a, 0.75f, 1e-4);

  // Time scale 0.4: 0.5 s of game time takes 1.25 s.
  g.t->time().setTimeScale(0.4f);
  // 75 frames at scale 0.4 add 0.5 s, which brings the state to 1 s, exactly on the middle
  // position key.
  g.t.frames(75);
  EXPECT_NEAR(gate.localPosition().x, 2.0f, 1e-3);
  EXPECT_NEAR(gate.localPosition().y, 0.0f, 1e-3);
  // Frozen at time scale 0.
  g.t->time().setTimeScale(0.0f);
  g.t.frames(60);
  EXPECT_NEAR(gate.localPosition().y, 0.0f, 1e-3);
  g.t->time().setTimeScale(1.0f);
  g.t.frames(30);  // 1.5 s: the lamp's active key steps it off
  // Halfway between the keys at 1 s and 2 s, so y is half of 4.
  EXPECT_NEAR(gate.localPosition().y, 2.0f, 1e-3);
  EXPECT_FALSE(lamp.activeSelf());

  // Past the last key a non-looping state holds its last pose, and leaves things alone once left.
  g.t.frames(120);
  // Compared exactly, since past the end the last key's own value is applied with no
  // interpolation.
  EXPECT_EQ(gate.localPosition(), eng::Vec3(2, 4, 0));
  EXPECT_NEAR(hand.localEulerAngles().y, 90.0f, 1e-3);
  // The lamp has been inactive since 1.5 s, yet its light still reached 8: curves go on writing to
  // a target that is hidden.
  EXPECT_NEAR(light.intensity(), 8.0f, 1e-4);
  EXPECT_NEAR(image.color.a, 0.0f, 1e-6);
  // Rest has no curves, so a position set by hand must survive its frames.
  a.play("Rest");
  gate.setLocalPosition(eng::Vec3(7, 7, 7));
  g.t.frames(10);
  EXPECT_EQ(gate.localPosition(), eng::Vec3(7, 7, 7));
}

TEST(AnimatorCurves, LoopingStatesRepeatAndMissingTargetsWarn) {
  json missingLamp = kCurves;
  Gate g(missingLamp, {{"components", {{{"type", "Image"}}}}});  // no Arm below it
  Animator& a = g.anim();
  a.play("Bob");
  g.t.frames(90);  // 1.5 cycles
  // 90 frames are 1.5 cycles, so the bob is halfway up again, not held at its last key.
  EXPECT_NEAR(g.obj().localPosition().y, 0.5f, 1e-3);
  a.play("Swing");
  // The warning is already there before a frame has run, so the targets are looked up when the
  // state is played.
  EXPECT_TRUE(g.t->log().contains("Animator on \"Gate\", state \"Swing\": no object \"Arm/Hand\" below it to animate"));
  g.t.frames(60);
  EXPECT_NEAR(g.obj().localPosition().x, 2.0f, 1e-3);  // the curves that found their targets still play
  EXPECT_NEAR(g.t.get<eng::Image>("Gate").color.a, 0.5f, 1e-4);
}

TEST(AnimatorCurves, AStateThatHidesItsOwnObjectStopsThere) {
  const json vanish = {
      {"states",
       {{"Vanish",
         {{"curves",
           {{{"property", "active"}, {"keys", {{0, true}, {0.5, false}}}},
            {{"property", "position"}, {"keys", {{0, {0, 0, 0}}, {1, {0, 0, 4}}}}}}}}}}}};
  Gate g(vanish);
  Animator& a = g.anim();
  a.play("Vanish");
  // The object goes inactive at 0.5 s, which switches off the animator while it is applying its
  // own curves. The remaining frames, up to 0.667 s, must not move anything.
  g.t.frames(40);
  EXPECT_FALSE(g.obj().activeSelf());
  EXPECT_EQ(a.currentState(), "");  // switched off with its object
  // Read back instead of stated, so the test does not fix how far the position curve got in the
  // frame that hid the object; it only requires that nothing moves afterwards.
  const eng::Vec3 at = g.obj().localPosition();
  g.t.frames(40);
  EXPECT_EQ(g.obj().localPosition(), at);
  g.obj().setActive(true);  // shown again: no default state, so nothing moves it
  g.t.frames(10);
  EXPECT_EQ(g.obj().localPosition(), at);
}

TEST(AnimatorCurves, RootMotionMovesTheObjectOnlyWhileOn) {
  const json walker = {
      {"default", "Walk"},
      {"states",
       {{"Walk",
         {{"length", 1.0},
          {"loop", true},
          {"curves",
           {{{"property", "rootPosition"}, {"keys", {{0, {0, 0, 0}}, {1, {0, 0, 2}}}}},
            {{"property", "rootYaw"}, {"keys", {{0, 0}, {1, 0}}}}}}}},
        {"Turn", {{"length", 1.0}, {"curves", {{{"property", "rootYaw"}, {"keys", {{0, 0}, {1, 90}}}}}}}}}}};
  // The 90 degree turn separates the object's own axes from the world's: root motion along its
  // local z has to come out as world x.
  Gate g(walker, {{"rotation", {0, 90, 0}}, {"components", {{{"type", "RecordingHook"}, {"state", "Turn"}}}}});
  Animator& a = g.anim();
  eng::SceneObject& o = g.obj();
  g.t.frames(90);  // off by default: it walks on the spot
  EXPECT_EQ(o.localPosition(), eng::Vec3(0.0f));

  a.setApplyRootMotion(true);
  // The state was half a cycle in when root motion came on, so these frames cross the loop seam
  // several times. The distance must add up over each wrap, 2.5 times 2 m, and not jump back with
  // the curve.
  g.t.frames(150);  // 2.5 cycles of 2 m along its own forward axis, world +x when facing 90 degrees
  EXPECT_NEAR(o.localPosition().x, 5.0f, 1e-3);
  EXPECT_NEAR(o.localPosition().z, 0.0f, 1e-3);

  // The hook switches root motion off for the length of Turn: it turns nowhere.
  a.play("Turn");
  EXPECT_FALSE(a.applyRootMotion());
  // 70 frames cover the whole 1 s of Turn, so an unwanted rotation would have reached its full 90
  // degrees.
  g.t.frames(70);
  EXPECT_NEAR(o.localEulerAngles().y, 90.0f, 1e-3);
  a.play("Walk");
  // Leaving Turn ran the exit hook, which turns root motion on. It stays on for the second Turn,
  // as the disabled hook no longer turns it off.
  EXPECT_TRUE(a.applyRootMotion());

  // Without the hook the same state turns it a quarter.
  g.t.get<RecordingHook>("Gate").setEnabled(false);
  a.play("Turn");
  g.t.frames(70);
  // The yaw curve is added to the 90 degrees the object already had, not written over them.
  EXPECT_NEAR(o.localEulerAngles().y, 180.0f, 1e-2);
}

TEST(ClipAnimation, NamedClipPlaysForItsLengthUnlessItLoops) {
  testsupport::TestRuntime t(engineOnly());
  t->assets().setData(kAssets);
  t.load({{"objects",
           {{{"name", "Car"}, {"components", {{{"type", "ClipAnimation"}, {"clips", {"init", "loop"}}}}}}}}});
  auto& c = t.get<eng::ClipAnimation>("Car");
  // Listing clips on the component does not start one; play() has to be called.
  EXPECT_FALSE(c.isPlaying());

  EXPECT_TRUE(c.play("init"));
  t.frames(59);
  EXPECT_TRUE(c.isPlaying("init"));
  EXPECT_FALSE(c.isPlaying("loop"));
  t.frames(1);
  // The clip lasts 1 s, so it still plays after 59 frames and has ended at the 60th.
  EXPECT_FALSE(c.isPlaying("init"));
  EXPECT_FALSE(c.isPlaying());

  EXPECT_TRUE(c.play("loop"));
  t.frames(600);
  EXPECT_TRUE(c.isPlaying("loop"));

  EXPECT_FALSE(c.play("nope"));
  EXPECT_TRUE(t->log().contains("no clip \"nope\""));
  // A failed play() leaves the running clip alone.
  EXPECT_TRUE(c.isPlaying("loop"));

  t.obj("Car").setActive(false);
  t.obj("Car").setActive(true);
  // Hiding stops the clip, and showing the object again does not resume it.
  EXPECT_FALSE(c.isPlaying());
}

TEST(ClipAnimation, ClipsMoveTheirCarAlongTheirCurvesAndHoldTheLastKey) {
  testsupport::TestRuntime t(engineOnly());
  t->assets().setData(
      {{"clips",
        {{"fahren_init1", {{"curves", {{{"property", "position"}, {"keys", {{0, {0, 0, 0}}, {2, {0, 0, 10}}}}}}}}},
         {"fahren_loop",
          {{"loop", true}, {"curves", {{{"path", "Body"}, {"property", "euler"}, {"keys", {{0, {0, 0, 0}}, {1, {0, 90, 0}}}}}}}}}}}});
  t.load({{"objects",
           {{{"name", "Car"},
             {"components", {{{"type", "ClipAnimation"}, {"clips", {"fahren_init1", "fahren_loop"}}}}},
             {"children", {{{"name", "Body"}}}}}}}});
  auto& c = t.get<eng::ClipAnimation>("Car");
  ASSERT_TRUE(c.play("fahren_init1"));
  t.frames(60);
  // One second into a 2 s curve from 0 to 10.
  EXPECT_NEAR(t.obj("Car").localPosition().z, 5.0f, 1e-3);
  t.frames(120);
  EXPECT_FALSE(c.isPlaying("fahren_init1"));
  EXPECT_EQ(t.obj("Car").localPosition(), eng::Vec3(0, 0, 10));  // held where the lead-in ends

  ASSERT_TRUE(c.play("fahren_loop"));
  t.frames(90);  // 1.5 cycles
  // Half a cycle into the second round, so half of 90 degrees.
  EXPECT_NEAR(t.obj("Car/Body").localEulerAngles().y, 45.0f, 1e-2);
  EXPECT_EQ(t.obj("Car").localPosition(), eng::Vec3(0, 0, 10));  // the loop does not move the car itself

  // A clip with a mistake stops the scene that uses it from loading.
  t->assets().setData({{"clips", {{"bad", {{"length", 1}, {"curves", {{{"property", "rootYaw"}, {"keys", {{0, 0}}}}}}}}}}});
  std::vector<std::string> errors;
  t->scenes().loadFromJson("Bad", {{"objects", {{{"name", "X"}, {"components", {{{"type", "ClipAnimation"}, {"clip", "bad"}}}}}}}},
                           false, &errors, "bad.json");
  // Asserted before errors[0] is read, which would be undefined on an empty list.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("clip \"bad\": root motion plays through an animator"), std::string::npos) << errors[0];
}

}  // namespace
