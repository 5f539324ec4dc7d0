#include "engine/anim/Animator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/ClipAnimation.h"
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
  void bump() { calls.push_back("bump@" + std::to_string(runtime().time().frameCount())); }
  void add(int n) { calls.push_back("add " + std::to_string(n)); }
  void jump() { calls.push_back("jump"); runtime().findPath("Door")->getComponent<Animator>()->play("Open"); }
  static void reflect(eng::ClassBuilder<EventSink>& b) {
    b.op("Bump", &EventSink::bump);
    b.op("Add", &EventSink::add);
    b.op("Jump", &EventSink::jump);
  }
};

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
  explicit Fixture(bool enabled = true, json extra = json::array()) {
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
  const std::vector<Case> cases{
      {"set unknown bool", [&] { a.setBool("Nope", true); }, "set bool: no parameter \"Nope\""},
      {"set unknown float", [&] { a.setFloat("Nope", 1.0f); }, "set float: no parameter \"Nope\""},
      {"bool set on a float", [&] { a.setBool("Speed", true); }, "parameter \"Speed\" is a float"},
      {"float set on a bool", [&] { a.setFloat("UpDown", 2.0f); }, "parameter \"UpDown\" is a bool"},
      {"get unknown", [&] { EXPECT_FALSE(a.getBool("Nope")); }, "get bool: no parameter \"Nope\""},
  };
  for (const auto& c : cases) {
    f.t->log().clear();
    c.call();
    EXPECT_TRUE(f.t->log().contains(c.warning)) << c.what;
    EXPECT_FALSE(a.getBool("UpDown")) << c.what;
    EXPECT_EQ(a.getFloat("Speed"), 0.5f) << c.what;
  }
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
  a.play("Opening");
  f.t.frames(60);
  EXPECT_EQ(a.currentState(), "");
  EXPECT_TRUE(f.sink().calls.empty());
  EXPECT_TRUE(f.t->log().lines().empty());
  EXPECT_EQ(f.traced("animation state played"), 0u);

  a.setEnabled(true);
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
  EXPECT_FALSE(a.applyRootMotion());
  f.t.frames(31);  // Opening ends and moves on to Open
  ASSERT_EQ(a.currentState(), "Open");
  EXPECT_EQ(onOpening.calls, (std::vector<std::string>{"enter Opening", "exit Opening"}));
  EXPECT_EQ(onOpen.calls, (std::vector<std::string>{"enter Open"}));

  // Played again while current: left and entered again. Switching the animator off leaves it.
  a.play("Open");
  a.setEnabled(false);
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
  EXPECT_EQ(a.stateTime(), 0.0);

  f.t.frames(40);  // Open has no next state: it stays at its end
  EXPECT_EQ(a.currentState(), "Open");
  EXPECT_FALSE(a.isPlaying("Open"));
  EXPECT_EQ(a.stateTime(), 0.5);

  // A looping state wraps and keeps playing.
  a.play("Closed");
  f.t.frames(90);
  EXPECT_TRUE(a.isPlaying("Closed"));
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
  EXPECT_EQ(sink.calls.size(), 2u);

  // An operation nobody has: a warning, the state carries on.
  a.play("Broken");
  f.t.frames(12);
  EXPECT_TRUE(f.t->log().contains("Animation event \"Missing\" of state \"Broken\" on \"Door\""));
  EXPECT_EQ(a.currentState(), "Broken");

  // An event that plays another state stops the rest of the old state's events.
  sink.calls.clear();
  a.play("Jumpy");
  f.t.frames(20);
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"jump"}));
  EXPECT_EQ(a.currentState(), "Open");
}

TEST(Animator, ControllerProblemsAreLoggedNotFatal) {
  testsupport::TestRuntime t(engineOnly());
  t->assets().setData({{"controllers",
                        {{"Bad",
                          {{"default", "Nowhere"},
                           {"states", {{"A", {{"length", -1}, {"next", "Gone"}}}}},
                           {"parameters", {{"P", "int"}}}}}}}});
  t.load({{"objects", {{{"name", "X"}, {"components", {{{"type", "Animator"}, {"controller", "Bad"}}}}}}}});
  auto& a = t.get<Animator>("X");
  EXPECT_EQ(a.currentState(), "");
  EXPECT_TRUE(a.hasState("A"));
  EXPECT_FALSE(a.hasParameter("P"));
  for (const char* fragment : {"default state \"Nowhere\" is not a state", "\"length\" must be",
                               "next state \"Gone\" is not a state", "unknown type \"int\""})
    EXPECT_TRUE(t->log().contains(fragment)) << fragment;
}

TEST(Animator, ControllerFieldWrittenByAToolDropsTheOldState) {
  Fixture f;
  f.t->assets().setData({{"controllers", {{"Tiny", {{"states", {{"Only", {{"length", 0.1}}}}}}}}}});
  Animator& a = f.anim();
  a.play("Spin");  // index past the end of Tiny's states
  eng::ScenarioRunner runner(f.t.rt(), testsupport::kFrameDt);
  ASSERT_EQ(runner.runStep(
                {{"set", {{"field", "Door"}, {"component", "Animator"}, {"name", "controller"}, {"value", "Tiny"}}}}, 1),
            "");
  f.t.frames(30);
  EXPECT_EQ(a.currentState(), "");
  a.play("Only");
  EXPECT_EQ(a.currentState(), "Only");
}

TEST(ClipAnimation, NamedClipPlaysForItsLengthUnlessItLoops) {
  testsupport::TestRuntime t(engineOnly());
  t->assets().setData(kAssets);
  t.load({{"objects",
           {{{"name", "Car"}, {"components", {{{"type", "ClipAnimation"}, {"clips", {"init", "loop"}}}}}}}}});
  auto& c = t.get<eng::ClipAnimation>("Car");
  EXPECT_FALSE(c.isPlaying());

  EXPECT_TRUE(c.play("init"));
  t.frames(59);
  EXPECT_TRUE(c.isPlaying("init"));
  EXPECT_FALSE(c.isPlaying("loop"));
  t.frames(1);
  EXPECT_FALSE(c.isPlaying("init"));
  EXPECT_FALSE(c.isPlaying());

  EXPECT_TRUE(c.play("loop"));
  t.frames(600);
  EXPECT_TRUE(c.isPlaying("loop"));

  EXPECT_FALSE(c.play("nope"));
  EXPECT_TRUE(t->log().contains("no clip \"nope\""));
  EXPECT_TRUE(c.isPlaying("loop"));

  t.obj("Car").setActive(false);
  t.obj("Car").setActive(true);
  EXPECT_FALSE(c.isPlaying());
}

}  // namespace
