/*
 * Drives buttons, toggles and text labels in small scenes built as JSON, then checks what they
 * called, logged and traced. The fixture registers a recording component, and the panel helper
 * places it beside one control, so most tests load a panel, operate the control and compare the
 * recorded calls in order. Scenario steps and expectations are run through their registered
 * handlers, which answer with an error text that is empty on success. A scene has to be loaded
 * before its objects are looked up by path.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/runner/ScenarioSteps.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Text.h"
#include "tests/support/TestRuntime.h"

using nlohmann::json;
using testsupport::TestRuntime;

namespace {

testsupport::TestOptions engineOnly(std::filesystem::path dataDir = {}) {
  testsupport::TestOptions o;
  o.withGame = false;
  o.dataDir = std::move(dataDir);
  return o;
}

// Records the operations bound controls call on it, and what listeners add.
struct Probe : eng::Component {
  // The tests compare this whole list, so both the order of calls and any extra call matter. Clear
  // it between presses to see one press alone.
  std::vector<std::string> calls;
  void hit() { calls.push_back("hit"); }
  void setCount(int n) { calls.push_back("count " + std::to_string(n)); }
  void setFlag(bool on) { calls.push_back(on ? "flag on" : "flag off"); }
  void say(const std::string& s) { calls.push_back("say " + s); }
  static void reflect(eng::ClassBuilder<Probe>& b) {
    // Bindings find operations by these strings, not by the C++ names, so renaming one here breaks
    // the JSON that uses it.
    b.op("hit", &Probe::hit).op("setCount", &Probe::setCount).op("setFlag", &Probe::setFlag).op("say", &Probe::say);
  }
};

// Leaves out "arg" altogether. For a toggle that absence matters: a bool operation then receives
// the toggle's new value.
json binding(const std::string& op) { return {{"target", "Target"}, {"component", "Probe"}, {"op", op}}; }
json binding(const std::string& op, json arg) {
  json b = binding(op);
  b["arg"] = std::move(arg);
  return b;
}

// The brace depth decides the JSON shape: a list of pairs that start with a string becomes an
// object, and one more pair of braces makes it an array. Tests rely on the resulting paths
// "Target" and "Canvas/Control".
json panel(json control) {
  return {{"objects",
           {{{"name", "Target"}, {"components", {{{"type", "Probe"}}}}},
            {{"name", "Canvas"},
             {"components", {{{"type", "Canvas"}}}},
             {"children", {{{"name", "Control"}, {"components", {std::move(control)}}}}}}}}};
}

// The handler is picked by the first key. Default nlohmann objects keep keys sorted, so {"toggle",
// "value"} starts with "toggle"; an argument that sorted before the step's name would be looked up
// instead.
std::string runStep(eng::Runtime& rt, const json& step) {
  const std::string key = step.begin().key();
  const eng::StepHandler* h = eng::findScenarioStep(key);
  if (!h) return "no step " + key;
  // The handler gets a callback that runs real frames, so a step can let game time pass before it
  // returns.
  eng::StepContext ctx{rt, 1, testsupport::kFrameDt, [&rt](int n) {
                         for (int i = 0; i < n; ++i) rt.frame(testsupport::kFrameDt);
                       }};
  return (*h)(step, ctx);
}

std::string runExpect(eng::Runtime& rt, const json& e) {
  // Tries keys until one has a handler, because sorting may put a parameter first: in {"text":
  // "Money", "is": "1005"} the key "is" comes before "text".
  for (auto it = e.begin(); it != e.end(); ++it)
    if (const eng::ExpectHandler* h = eng::findScenarioExpectation(it.key())) {
      // The frame callback does nothing here, so an expectation looks at the state as it stands
      // and cannot advance the game through it.
      eng::StepContext ctx{rt, 1, testsupport::kFrameDt, [](int) {}};
      return (*h)(e, ctx);
    }
  return "no expectation";
}

std::size_t traced(eng::Runtime& rt, const std::string& event) {
  std::size_t n = 0;
  // Counts over the whole recording, loading included, so a test expecting 1 also proves that
  // loading added none.
  for (const auto& e : rt.trace().recorded())
    if (e.value("event", "") == event) ++n;
  return n;
}

class ControlsTest : public ::testing::Test {
 protected:
  // Registration has to come before any load, since a scene that names an unregistered class is a
  // load error.
  ControlsTest() { t->registry().add<Probe>("Probe"); }
  // Looks the object up anew at each call, so it needs a loaded panel whose Target still exists.
  Probe& probe() { return t.get<Probe>("Target"); }
  TestRuntime t{engineOnly()};
};

TEST_F(ControlsTest, ButtonCallsBindingsThenListenersAndKeepsBindingsWhenListenersGo) {
  t.load(panel({{"type", "Button"}, {"onClick", {binding("hit"), binding("setCount", 7), binding("say", "hi")}}}));
  auto& button = t.get<eng::Button>("Canvas/Control");
  const auto first = button.addListener([&] { probe().calls.push_back("listener 1"); });
  button.addListener([&] { probe().calls.push_back("listener 2"); });

  ASSERT_TRUE(button.press());
  EXPECT_EQ(probe().calls,
            (std::vector<std::string>{"hit", "count 7", "say hi", "listener 1", "listener 2"}));

  probe().calls.clear();
  EXPECT_TRUE(button.removeListener(first));
  // The second removal of the same id reports false because the first one already took it out.
  EXPECT_FALSE(button.removeListener(first));
  button.press();
  EXPECT_EQ(probe().calls, (std::vector<std::string>{"hit", "count 7", "say hi", "listener 2"}));

  probe().calls.clear();
  button.removeAllListeners();
  button.press();
  EXPECT_EQ(probe().calls, (std::vector<std::string>{"hit", "count 7", "say hi"}));
  EXPECT_EQ(button.onClick.size(), 3u);
  // Three presses give three trace entries, however many bindings and listeners each press called.
  EXPECT_EQ(traced(t.rt(), "control pressed"), 3u);
}

TEST_F(ControlsTest, ListenerRemovingAnotherDuringAPressStopsIt) {
  t.load(panel({{"type", "Button"}}));
  auto& button = t.get<eng::Button>("Canvas/Control");
  // Declared ahead of the first listener, which captures it by reference and reads it during the
  // press, when it holds the real id.
  eng::ListenerId second = 0;
  button.addListener([&] {
    probe().calls.push_back("first");
    button.removeListener(second);
  });
  second = button.addListener([&] { probe().calls.push_back("second"); });
  // The removal takes effect within the running press: a press that walked a copy of the list
  // would still record "second".
  button.press();
  EXPECT_EQ(probe().calls, (std::vector<std::string>{"first"}));
}

TEST_F(ControlsTest, BadBindingsAreLoadErrors) {
  struct Case {
    json binding;
    std::string fragment;
  };
  // Arguments are checked against the operation's parameter while loading, without C++
  // conversions: 1 is refused for a bool and "seven" for an int.
  const Case cases[] = {
      {{{"target", "Target"}, {"component", "Nope"}, {"op", "hit"}}, "unknown class \"Nope\""},
      {binding("missing"), "no operation \"missing\""},
      {binding("setCount", "seven"), "argument of type int"},
      {binding("setFlag", 1), "argument of type bool"},
      {binding("hit", 3), "takes no argument"},
      {{{"target", "Canvas"}, {"component", "Probe"}, {"op", "hit"}}, "has no Probe component"},
      {{{"target", "Nowhere"}, {"component", "Probe"}, {"op", "hit"}}, "Nowhere"},
      {{{"component", "Probe"}, {"op", "hit"}}, "\"target\""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> errors;
    t->scenes().loadFromJson("Bad", panel({{"type", "Button"}, {"onClick", {c.binding}}}), false, &errors);
    // Stops the test here when nothing was reported, because front() on an empty vector is
    // undefined.
    ASSERT_FALSE(errors.empty()) << c.binding.dump();
    EXPECT_NE(errors.front().find(c.fragment), std::string::npos) << errors.front();
  }
}

TEST_F(ControlsTest, PressStepRefusesControlsAViewerCannotReach) {
  struct Case {
    const char* name;
    std::function<void(eng::Runtime&)> spoil;
    std::string fragment;
  };
  const Case cases[] = {
      {"usable", [](eng::Runtime&) {}, ""},
      {"inactive object", [](eng::Runtime& rt) { rt.findPath("Canvas/Control")->setActive(false); }, "hidden"},
      {"hidden parent", [](eng::Runtime& rt) { rt.findPath("Canvas")->setActive(false); }, "hidden"},
      {"switched off",
       [](eng::Runtime& rt) { rt.findPath("Canvas/Control")->getComponent<eng::Button>()->setEnabled(false); },
       "switched off"},
      {"canvas off", [](eng::Runtime& rt) { rt.findPath("Canvas")->getComponent<eng::Canvas>()->setEnabled(false); },
       "canvas"},
      {"not interactable",
       [](eng::Runtime& rt) { rt.findPath("Canvas/Control")->getComponent<eng::Button>()->interactable = false; },
       "not interactable"},
  };
  for (const auto& c : cases) {
    // A new runtime for each case keeps one case's disabled object or control from affecting the
    // next.
    TestRuntime rt(engineOnly());
    rt->registry().add<Probe>("Probe");
    rt.load(panel({{"type", "Button"}, {"onClick", {binding("hit")}}}));
    c.spoil(rt.rt());
    const std::string err = runStep(rt.rt(), {{"press", "Canvas/Control"}});
    // An empty fragment marks the case that must succeed, with exactly one call on the target. The
    // others must name the control and the reason, and leave the binding uncalled.
    if (c.fragment.empty()) {
      EXPECT_EQ(err, "") << c.name;
      EXPECT_EQ(rt.get<Probe>("Target").calls.size(), 1u) << c.name;
    } else {
      EXPECT_NE(err.find("\"Canvas/Control\""), std::string::npos) << c.name << ": " << err;
      EXPECT_NE(err.find(c.fragment), std::string::npos) << c.name << ": " << err;
      EXPECT_TRUE(rt.get<Probe>("Target").calls.empty()) << c.name;
    }
  }
  EXPECT_NE(runStep(t.rt(), {{"press", "Nowhere"}}).find("Nowhere"), std::string::npos);
}

TEST_F(ControlsTest, ToggleHandsItsNewValueToBoolOperations) {
  // The first binding has no argument and receives the new value, while the other two keep their
  // own. Switching on therefore gives "flag on", "flag off", "count 2".
  t.load(panel({{"type", "Toggle"},
                {"isOn", false},
                {"onValueChanged", {binding("setFlag"), binding("setFlag", false), binding("setCount", 2)}}}));
  auto& toggle = t.get<eng::Toggle>("Canvas/Control");
  std::vector<bool> heard;
  toggle.addListener([&](bool on) { heard.push_back(on); });

  toggle.setIsOn(true);
  toggle.setIsOn(true);  // no change, no calls
  EXPECT_EQ(probe().calls, (std::vector<std::string>{"flag on", "flag off", "count 2"}));

  probe().calls.clear();
  EXPECT_EQ(runStep(t.rt(), {{"toggle", "Canvas/Control"}, {"value", false}}), "");
  EXPECT_FALSE(toggle.isOn);
  EXPECT_EQ(probe().calls, (std::vector<std::string>{"flag off", "flag off", "count 2"}));
  // Asking for the value the toggle already has succeeds but notifies nobody, so the listener has
  // heard just true and false.
  EXPECT_EQ(runStep(t.rt(), {{"toggle", "Canvas/Control"}, {"value", false}}), "");
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));

  toggle.interactable = false;
  EXPECT_NE(runStep(t.rt(), {{"toggle", "Canvas/Control"}, {"value", true}}).find("not interactable"),
            std::string::npos);
  EXPECT_FALSE(toggle.isOn);
}

TEST_F(ControlsTest, BindingToADestroyedTargetIsSkippedWithALogLine) {
  t.load(panel({{"type", "Button"}, {"onClick", {binding("hit")}}}));
  int heard = 0;
  t.get<eng::Button>("Canvas/Control").addListener([&] { ++heard; });
  t->destroy(t.obj("Target"));
  t.frames(1);
  // A missing target does not fail the press: the binding is passed over and the listener after it
  // still runs.
  EXPECT_EQ(runStep(t.rt(), {{"press", "Canvas/Control"}}), "");
  EXPECT_EQ(heard, 1);
  EXPECT_TRUE(t->log().contains("Probe.hit"));
}

TEST_F(ControlsTest, TextTracesOnlyChanges) {
  t.load({{"objects", {{{"name", "Money"}, {"components", {{{"type", "Text"}, {"text", "1000"}}}}}}}});
  auto& text = t.get<eng::Text>("Money");
  text.setText("1000");
  text.setText("1005");
  text.setText("1005");
  // Of the three calls only 1000 to 1005 changes the text, hence one entry.
  EXPECT_EQ(traced(t.rt(), "text set"), 1u);
  EXPECT_EQ(runExpect(t.rt(), {{"text", "Money"}, {"is", "1005"}}), "");
  // A failed expectation quotes the text actually found.
  EXPECT_NE(runExpect(t.rt(), {{"text", "Money"}, {"is", "1000"}}).find("\"1005\""), std::string::npos);
}

TEST(TextMeshLabelTest, VisibleTextCountsCharactersNotBytes) {
  struct Case {
    std::string text;
    int limit;
    std::string visible;
  };
  // Some literals are split because a hex escape takes in every hex digit that follows: "\xAC5"
  // would be read as one escape, and so would "\x80ab".
  const Case cases[] = {
      {"Let's go home", 3, "Let"},
      {"Let's go home", 0, ""},
      {"Let's go home", -4, ""},
      {"Let's go home", 99999, "Let's go home"},
      {"h\xC3\xA9llo", 2, "h\xC3\xA9"},               // two-byte é
      {"\xE2\x82\xAC" "5", 1, "\xE2\x82\xAC"},        // three-byte euro sign
      {"\xF0\x9F\x98\x80" "ab", 2, "\xF0\x9F\x98\x80" "a"},  // four-byte emoji
      {"\x80" "ab", 1, "\x80"},                        // a stray continuation byte is one character
  };
  TestRuntime t(engineOnly());
  t.load({{"objects", {{{"name", "Label"}, {"components", {{{"type", "TextMeshLabel"}}}}}}}});
  auto& label = t.get<eng::TextMeshLabel>("Label");
  EXPECT_EQ(label.maxVisibleCharacters, 99999);
  for (const auto& c : cases) {
    // One label serves all cases, so text and limit are both set each time and nothing carries
    // over.
    label.setText(c.text);
    label.setMaxVisibleCharacters(c.limit);
    EXPECT_EQ(label.visibleText(), c.visible) << c.text << " / " << c.limit;
  }
  label.setText("Let's go home");
  label.setMaxVisibleCharacters(3);
  EXPECT_EQ(runExpect(t.rt(), {{"text", "Label"}, {"is", "Let's go home"}, {"visible", "Let"}}), "");
  // "visible" is compared with the whole cut text, so "Let's" fails against "Let" although it
  // begins the same way.
  EXPECT_NE(runExpect(t.rt(), {{"text", "Label"}, {"visible", "Let's"}}), "");
}

}  // namespace
