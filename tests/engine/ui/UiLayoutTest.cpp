// The interface as the player sees it: taps by label and screen expectations through the scenario
// runner, on a small HUD with anchored, hidden, disabled, doubled and off-screen controls and a modal
// pause panel.
#include <gtest/gtest.h>

#include "engine/runner/ScenarioRunner.h"
#include "engine/input/Touchpad.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/UiNavigator.h"
#include "tests/support/TestRuntime.h"

using nlohmann::json;
using testsupport::TestRuntime;

namespace {

// Drives a small interface built as JSON through the scenario runner and checks what can be seen,
// tapped and reached by keys. The builder functions make the scene, whose buttons call an op on
// this probe; the fixture loads it, runs steps that return an empty string on success or an error
// text, and reads the probe to see which buttons were really pressed. The tests that need exact
// items or pads call eng::layoutScreen directly. The probe type has to be registered before a
// scene that names it is loaded.
struct Probe : eng::Component {
  // Grows in press order and is not cleared by reading, so a test that presses several times
  // compares the whole history or clears it first.
  std::vector<std::string> calls;
  void hit(const std::string& what) { calls.push_back(what); }
  // Scene data calls the op by this name, so it has to match the "op" value that button() writes.
  static void reflect(eng::ClassBuilder<Probe>& b) { b.op("hit", &Probe::hit); }
};

// The pivot comes last, after the size; all four are JSON arrays of two, so swapped arguments
// would still compile.
json rect(json anchor, json offset, json size, json pivot) {
  return {{"type", "UiRect"}, {"anchor", anchor}, {"offset", offset}, {"size", size}, {"pivot", pivot}};
}

// A button that records its label on the probe when pressed.
json button(const std::string& name, const std::string& label, json place, json extra = json::object()) {
  // The argument sent is the object's name, not its label. That is how GoA and GoB, which both
  // read "Go", can be told apart in the record.
  json b = {{"type", "Button"}, {"onClick", {{{"target", "Probe"}, {"component", "Probe"}, {"op", "hit"}, {"arg", name}}}}};
  // Merged by key: extra can add "keys" or "interactable", and would replace the onClick above if
  // it had one.
  b.update(extra);
  json comps = {b};
  // A null place leaves the UiRect out altogether instead of writing an empty one.
  if (!place.is_null()) comps.push_back(place);
  // The label is a Text on a child object, so what a player reads on the button is independent of
  // the object's name.
  return {{"name", name}, {"components", comps}, {"children", {{{"name", "Label"}, {"components", {{{"type", "Text"}, {"text", label}}}}}}}};
}

json text(const std::string& name, const std::string& value, json place) {
  json comps = {{{"type", "Text"}, {"text", value}}};
  if (!place.is_null()) comps.push_back(place);
  return {{"name", name}, {"components", comps}};
}

// The shared scene. On 1280x720 GoA spans x 500 to 620 and y 200 to 280, and Under spans x 530 to
// 590 and y 200 to 260, so GoA's centre (560, 240) falls inside Under. Far starts 300 px beyond
// the right edge. Moving any of these boxes changes which taps fail and the order in which Tab
// visits them.
json hudScene() {
  const json topLeft = rect({0, 0}, {24, 24}, {96, 96}, {0, 0});
  // With anchor and pivot both at the bottom right, a negative offset moves the box inwards: 1280
  // - 24 - 160 = 1096 and 720 - 24 - 160 = 536.
  const json bottomRight = rect({1, 1}, {-24, -24}, {160, 160}, {1, 1});
  json hidden = button("Secret", "Secret", rect({0.5, 0.5}, {0, 200}, {120, 80}, {0.5, 0.5}));
  hidden["active"] = false;
  // Starts inactive, and a test opens it by setting it active or through Hud's PanelSwitch. Its
  // Continue button shares the Escape key with the HUD's Pause button, so the modal flag decides
  // which of them the key presses.
  json pause = {{"name", "Pause Canvas"},
                {"active", false},
                {"components",
                 {{{"type", "Canvas"}},
                  {{"type", "Image"}, {"color", {0, 0, 0, 0.6}}},
                  {{"type", "UiRect"}, {"size", {640, 400}}, {"modal", true}}}},
                {"children",
                 {text("Title", "Paused", rect({0.5, 0.5}, {0, -120}, {400, 60}, {0.5, 0.5})),
                  button("Continue", "Continue", rect({0.5, 0.5}, {0, 0}, {300, 90}, {0.5, 0.5}),
                         {{"keys", {"Escape"}}}),
                  button("Quit", "Quit", rect({0.5, 0.5}, {0, 110}, {300, 90}, {0.5, 0.5}))}}};
  return {{"objects",
           {{{"name", "Probe"}, {"components", {{{"type", "Probe"}}}}},
            {{"name", "Hud"},
             {"components", {{{"type", "Canvas"}}, {{"type", "PanelSwitch"}, {"target", "Pause Canvas"}}, {{"type", "TimeScaleControl"}}}},
             {"children",
              {button("Pause", "Pause", topLeft, {{"keys", {"Escape"}}}), text("Money", "5000", rect({1, 0}, {-24, 24}, {200, 60}, {1, 0})),
               text("Blank", "  ", rect({0.5, 0.5}, {0, 0}, {200, 60}, {0.5, 0.5})),  // shows nothing
               button("Jump", "Jump", bottomRight),
               button("Brake", "Brake", rect({1, 1}, {-200, -24}, {120, 120}, {1, 1}), {{"interactable", false}}),
               button("GoA", "Go", rect({0.5, 0}, {-80, 200}, {120, 80}, {0.5, 0})),
               button("GoB", "Go", rect({0.5, 0}, {80, 200}, {120, 80}, {0.5, 0})),
               button("Far", "Far", rect({1, 0.5}, {300, 0}, {120, 80}, {0, 0.5})), hidden,
               // Under the Go pair's left button: the one drawn later gets the finger.
               button("Under", "Under", rect({0.5, 0}, {-80, 200}, {60, 60}, {0.5, 0}))}}},
            pause}}};
}

class UiLayoutTest : public ::testing::Test {
 protected:
  // The members declared below are already built when this body runs, so the registry and the
  // loader can be used here.
  UiLayoutTest() {
    t->registry().add<Probe>("Probe");
    t.load(hudScene());
  }
  // Returns an empty string when the step passes, otherwise the failure text that the tests
  // search.
  std::string step(const json& s) { return runner.runStep(s, 1); }
  std::string expect(const json& e) { return runner.runStep({{"expect", e}}, 1); }
  // Looks the probe up anew on each call and returns its live list, so callers can clear it as
  // well as read it.
  std::vector<std::string>& calls() { return t.get<Probe>("Probe").calls; }

  TestRuntime t{[] {
    testsupport::TestOptions o;
    o.withGame = false;
    return o;
  }()};
  // Has to stay below the runtime: members are built in declaration order and this one takes
  // t.rt(). It is also destroyed first.
  eng::ScenarioRunner runner{t.rt(), testsupport::kFrameDt};
};

TEST_F(UiLayoutTest, ATapPressesTheTopMostControlUnderTheLabelsCentre) {
  struct Case {
    json step;
    std::string pressed;   // the probe's record, or "" when the step must fail
    std::string fragment;  // in the failure
  };
  // The index counts from 0, so 1 picks GoB and 2 is past the end of the pair. In the list of
  // tappable controls [Go] stands once, for GoB alone, since GoA is covered; Brake and Far are
  // left out as well.
  const Case cases[] = {
      {{{"tap", "Pause"}}, "Pause", ""},
      {{{"tap", "Jump"}, {"size", {2340, 1080}}}, "Jump", ""},
      {{{"tap", "Go"}, {"index", 1}}, "GoB", ""},
      {{{"tap", "Go"}}, "", "2 controls read \"Go\""},
      {{{"tap", "Go"}, {"index", 2}}, "", "only 2"},
      // The small button drawn after GoA takes GoA's centre.
      {{{"tap", "Go"}, {"index", 0}}, "", "covered by \"Hud/Under\""},
      {{{"tap", "Under"}}, "Under", ""},
      {{{"tap", "Brake"}}, "", "not interactable"},
      {{{"tap", "Far"}}, "", "off screen"},
      {{{"tap", "Secret"}}, "", "no control reading \"Secret\""},
      {{{"tap", "Nothing"}}, "", "tappable: [Pause], [Jump], [Go], [Under]"},
      {{{"tap", "Pause"}, {"size", {1280}}}, "", "\"size\" must be"},
      {{{"tap", 3}}, "", "by its label"},
  };
  for (const auto& c : cases) {
    // One scene serves all the cases, so presses from the case before have to be dropped.
    calls().clear();
    const std::string err = step(c.step);
    if (c.pressed.empty()) {
      EXPECT_NE(err.find(c.fragment), std::string::npos) << c.step.dump() << ": " << err;
      // A refused tap must also have no effect, not merely report an error.
      EXPECT_TRUE(calls().empty()) << c.step.dump();
    } else {
      EXPECT_EQ(err, "") << c.step.dump();
      // Exactly one entry: the press reached one button, and reached it once.
      EXPECT_EQ(calls(), std::vector<std::string>{c.pressed}) << c.step.dump();
    }
  }
}

// The HUD's Pause button is still drawn but refuses the tap, while the panel's own buttons take
// theirs.
TEST_F(UiLayoutTest, AModalPanelTakesThePressesOfEverythingUnderIt) {
  t.obj("Pause Canvas").setActive(true);
  const std::string err = step({{"tap", "Pause"}});
  EXPECT_NE(err.find("the modal panel \"Pause Canvas\" takes the press"), std::string::npos) << err;
  EXPECT_NE(err.find("tappable: [Continue], [Quit]"), std::string::npos) << err;
  // Still seen around the panel, dimmed.
  EXPECT_EQ(expect({{"screen", {{"shows", {"[Pause]", "5000", "Paused", "[Continue]", "[Quit]"}}}}}), "");
  EXPECT_EQ(step({{"tap", "Continue"}}), "");
  // A single entry also shows that the refused tap on Pause recorded nothing.
  EXPECT_EQ(calls(), std::vector<std::string>{"Continue"});
}

// Two touch areas compete for one finger here: a Touchpad that feeds the axes and a button on a
// modal panel. The button has to win on the strip they share.
TEST(UiLayoutModal, TheJoystickLiesUnderAModalPanelSoItsButtonsGetTheFingerWhereTheyOverlap) {
  TestRuntime t{[] {
    testsupport::TestOptions o;
    o.withGame = false;
    return o;
  }()};
  t->registry().add<Probe>("Probe");
  json panel = {{"name", "Pause"},
                {"components", {{{"type", "Canvas"}}, {{"type", "UiRect"}, {"size", {800, 600}}, {"modal", true}}}},
                {"children", {button("Exit", "Exit", rect({0, 1}, {0, -40}, {380, 96}, {0, 1}))}}};
  t.load({{"objects",
           {{{"name", "Probe"}, {"components", {{{"type", "Probe"}}}}},
            {{"name", "Hud"},
             {"components", {{{"type", "Canvas"}}}},
             {"children", {{{"name", "Joystick"},
                            {"components", {{{"type", "Touchpad"}, {"feedsAxes", true}}, rect({0, 1}, {40, -40}, {240, 240}, {0, 1})}}}}}},
            panel}}});
  const eng::UiScreen screen = eng::layoutScreen(t.rt(), 1280, 720);
  // Points into screen.items, so the screen must outlive it and its list must stay unchanged.
  const eng::UiItem* exit = nullptr;
  for (const auto& i : screen.items)
    if (i.kind == eng::UiKind::Control) exit = &i;
  const eng::UiItem* stick = nullptr;
  for (const auto& i : screen.items)
    if (i.kind == eng::UiKind::Joystick) stick = &i;
  // These stop the test before the null pointers would be followed below.
  ASSERT_NE(exit, nullptr);
  ASSERT_NE(stick, nullptr);
  ASSERT_TRUE(exit->box.overlaps(stick->box)) << "the fixture puts Exit partly over the joystick";
  // The strip of Exit that the joystick's box also covers.
  const float x = std::max(exit->box.x, stick->box.x) + 5, y = exit->box.centreY();
  ASSERT_TRUE(stick->box.contains(x, y));
  const eng::UiItem* got = screen.hit(x, y);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->kind, eng::UiKind::Control);
  EXPECT_TRUE(screen.tappable(*exit));
  // Away from the panel's buttons the panel takes the press; the joystick never does.
  EXPECT_EQ(screen.hit(60, 700), nullptr);
}

// The scene has two Touchpads: one placed on the HUD, feeding the axes and inactive at first, and
// one without a place that names a look axis. Hiding the first must not make the second take over
// as joystick.
TEST(UiLayoutJoystick, WhileTheStoryHidesThePlacedJoystickTheLookPadStaysALookPadAndNoJoystickIsDrawn) {
  TestRuntime t{[] {
    testsupport::TestOptions o;
    o.withGame = false;
    return o;
  }()};
  t.load({{"objects",
           {{{"name", "Hud"},
             {"components", {{{"type", "Canvas"}}}},
             {"children", {{{"name", "Joystick"},
                            {"active", false},
                            {"components", {{{"type", "Touchpad"}, {"feedsAxes", true}}, rect({0, 1}, {40, -40}, {240, 240}, {0, 1})}}}}}},
            {{"name", "Turn Pad"}, {"components", {{{"type", "Touchpad"}, {"horizontalAxisName", "Look X"}}}}}}}});
  // Gives the object of the first joystick item, or null when the layout has none.
  auto joystickOf = [](const eng::UiScreen& s) -> const eng::SceneObject* {
    for (const auto& i : s.items)
      if (i.kind == eng::UiKind::Joystick) return i.object;
    return nullptr;
  };
  const eng::SceneObject* turnPad = t.rt().findPath("Turn Pad");
  eng::UiScreen hidden = eng::layoutScreen(t.rt(), 1280, 720);
  EXPECT_EQ(joystickOf(hidden), nullptr);
  ASSERT_NE(hidden.lookPad, nullptr);
  // Compared by address, so it must be this very pad and not just some look pad.
  EXPECT_EQ(&hidden.lookPad->object(), turnPad);

  t.rt().findPath("Hud/Joystick")->setActive(true);
  // A layout is worked out for the moment of the call, so it is taken again after the joystick is
  // switched on.
  eng::UiScreen shown = eng::layoutScreen(t.rt(), 1280, 720);
  EXPECT_EQ(joystickOf(shown), t.rt().findPath("Hud/Joystick"));
  ASSERT_NE(shown.lookPad, nullptr);
  EXPECT_EQ(&shown.lookPad->object(), turnPad);
}

TEST_F(UiLayoutTest, TheScreenListsWhatIsSeenWithBoxesHeldByAnchorsOnEveryAspect) {
  // The single "[Go]" covers both buttons with that label. The Blank text is not listed, yet
  // "only" still passes, because a text of spaces counts as showing nothing.
  const json everything = {"[Pause]", "5000", "[Jump]", "[Brake]", "[Go]", "[Under]"};
  EXPECT_EQ(expect({{"screen", {{"shows", everything}, {"hides", {"[Secret]", "[Far]", "Paused"}}, {"only", true}}}}), "");
  // Boxes are x, y, width and height in pixels of the given screen size.
  struct Case {
    int w, h;
    json pause, jump;
  };
  // 16:9, 19.5:9 and 4:3: one scale for both axes (the smaller ratio), corners kept.
  const Case cases[] = {
      {1280, 720, {24, 24, 96, 96}, {1096, 536, 160, 160}},
      {2340, 1080, {36, 36, 144, 144}, {2064, 804, 240, 240}},
      {1024, 768, {19.2, 19.2, 76.8, 76.8}, {876.8, 620.8, 128, 128}},
  };
  // On 2340x1080 the ratios to 1280x720 are 1.83 and 1.5, so the scale is 1.5: Jump is 160 * 1.5 =
  // 240 wide and starts at 2340 - 36 - 240 = 2064. On 1024x768 they are 0.8 and 1.07, so 0.8 gives
  // a width of 128 and a start at 1024 - 19.2 - 128 = 876.8.
  for (const auto& c : cases) {
    const json shows = {{{"is", "[Pause]"}, {"box", c.pause}}, {{"is", "[Jump]"}, {"box", c.jump}}};
    EXPECT_EQ(expect({{"screen", {{"shows", shows}, {"size", {c.w, c.h}}}}}), "") << c.w << "x" << c.h;
  }

  struct Failure {
    json screen;
    std::string fragment;
  };
  // Each entry is wrong in one way, so the fragment pins down which message it brings. The last
  // two are malformed rather than untrue: a bare string where a list belongs, and a misspelt key.
  const Failure failures[] = {
      {{{"shows", {"[Continue]"}}}, "\"[Continue]\" is not on screen; on screen (1280x720): [Pause], \"5000\", [Jump]"},
      {{{"hides", {"5000"}}}, "\"5000\" is on screen (Hud/Money)"},
      {{{"shows", {"[Pause]"}}, {"only", true}}, "\"5000\" is on screen (Hud/Money) but not among \"shows\""},
      {{{"shows", {{{"is", "[Pause]"}, {"box", {0, 0, 96, 96}}}}}}, "is at [24, 24, 96, 96], expected [0, 0, 96, 96]"},
      {{{"shows", {"Pause"}}}, "\"Pause\" is not on screen"},  // a control is seen as its label in brackets
      {{{"shows", "[Pause]"}}, "must be a list"},
      {{{"show", {"[Pause]"}}}, "unknown screen key \"show\""},
  };
  for (const auto& f : failures) {
    const std::string err = expect({{"screen", f.screen}});
    EXPECT_NE(err.find(f.fragment), std::string::npos) << f.screen.dump() << ": " << err;
  }
}

// Keys go down on one frame and up on the next, as a player's do.
class UiKeysTest : public UiLayoutTest {
 protected:
  // The keys in one call go down together, which is what makes Shift with Tab a combination. The
  // second step holds nothing, so the same key counts as a new press the next time.
  void press(const json& keys) {
    json held = json::array();
    for (const auto& k : keys) held.push_back({{"key", k}});
    ASSERT_EQ(step({{"hold", held}, {"frames", 1}}), "");
    ASSERT_EQ(step({{"frames", 1}}), "");
  }
  // Gives "none" both when there is no navigator and when it has no focus, so callers need not
  // tell the two apart.
  std::string focused() {
    auto* nav = eng::UiNavigator::of(t.rt());
    return nav && nav->focused() ? nav->focused()->path() : "none";
  }
};

// The same key has to open the panel on one press and close it on the next, with the clock
// following along.
TEST_F(UiKeysTest, EscapeOrTheControllersBackOpensAndClosesThePauseAndTheGameStandsStill) {
  // The pause button shows the panel and stops the clock; Continue hides it and sets the pace back.
  auto bind = [](const std::string& obj, json onClick) {
    // Replaces the button's whole onClick list, so in this test the probe no longer hears these
    // buttons; the panel, the clock and the trace are checked instead.
    return json{{"set", {{"field", obj}, {"component", "Button"}, {"name", "onClick"}, {"value", onClick}}}};
  };
  ASSERT_EQ(step(bind("Hud/Pause", {{{"target", "Hud"}, {"component", "PanelSwitch"}, {"op", "Show"}},
                                    {{"target", "Hud"}, {"component", "TimeScaleControl"}, {"op", "SetTimeScale"}, {"arg", 0}}})),
            "");
  ASSERT_EQ(step(bind("Pause Canvas/Continue",
                      {{{"target", "Hud"}, {"component", "PanelSwitch"}, {"op", "Hide"}},
                       {{"target", "Hud"}, {"component", "TimeScaleControl"}, {"op", "SetTimeScale"}, {"arg", 1.4}}})),
            "");
  // The scene gives the buttons only the Escape key, so the two gamepad entries show that those
  // buttons act as the same back key.
  for (const char* back : {"Escape", "GamepadB", "GamepadStart"}) {
    press({back});
    EXPECT_EQ(expect({{"active", "Pause Canvas"}, {"is", true}}), "") << back;
    EXPECT_EQ(expect({{"time_scale", 0}}), "") << back;
    // Read after the panel has opened, then compared exactly: even a tiny advance over the ten
    // frames fails.
    const double frozen = t->time().time();
    ASSERT_EQ(step({{"frames", 10}}), "");
    EXPECT_EQ(t->time().time(), frozen) << "a paused game stands still";
    // The panel is now up and modal, so this second press goes to Continue rather than to Pause.
    press({back});
    EXPECT_EQ(expect({{"active", "Pause Canvas"}, {"is", false}}), "") << back;
    EXPECT_EQ(expect({{"time_scale", 1.4}}), "") << back;
  }
  // The panel's own Continue is what Escape pressed, not the Pause button under it.
  EXPECT_EQ(expect({{"traced", {{"event", "control pressed"}, {"object", "Pause Canvas/Continue"}}}, {"times", 3u}}), "");
}

// The focus is one state carried through the whole test, so each press depends on where the one
// before left it.
TEST_F(UiKeysTest, TabAndTheArrowsMoveAFocusThatReturnPresses) {
  press({"UpArrow"});
  EXPECT_EQ(focused(), "none") << "the arrows walk the player while nothing has the focus";
  // Reading order: Pause, then the row of Under and Go, then Jump; Brake cannot be pressed.
  const char* order[] = {"Hud/Pause", "Hud/Under", "Hud/GoB", "Hud/Jump", "Hud/Pause"};
  for (const char* want : order) {
    press({"Tab"});
    EXPECT_EQ(focused(), want);
  }
  // Backwards from Pause, the first control, wraps to Jump, the last.
  press({"LeftShift", "Tab"});
  EXPECT_EQ(focused(), "Hud/Jump");
  // From Jump's centre (1176, 616) GoB's centre (720, 240) is closer than Under's (560, 230).
  // Brake's centre is at y 636, below Jump's, and it cannot be pressed anyway.
  press({"UpArrow"});
  EXPECT_EQ(focused(), "Hud/GoB") << "the nearest control above";
  press({"Return"});
  EXPECT_EQ(calls(), std::vector<std::string>{"GoB"});

  // A modal panel takes the focus from the HUD under it; the pad's cross moves it there.
  t.obj("Pause Canvas").setActive(true);
  // The first press only brings the focus into the panel, on its upper button; the second one
  // moves it down.
  press({"GamepadDown"});
  EXPECT_EQ(focused(), "Pause Canvas/Continue");
  press({"GamepadDown"});
  EXPECT_EQ(focused(), "Pause Canvas/Quit");
  press({"GamepadA"});
  // GoB is still there from before the panel opened, as the record is not cleared in between.
  EXPECT_EQ(calls(), (std::vector<std::string>{"GoB", "Quit"}));
}

// Return without a focus acts only where there is no doubt, so the test goes from the HUD to a
// panel with two buttons and then to one with a single button.
TEST_F(UiKeysTest, ReturnPressesTheOnlyButtonOfADialogWithoutAFocus) {
  press({"Return"});
  EXPECT_TRUE(calls().empty()) << "the HUD's buttons wait for a focus";
  t.obj("Pause Canvas").setActive(true);
  press({"Return"});
  EXPECT_TRUE(calls().empty()) << "two buttons: Return waits for a choice";
  // Leaves Continue as the panel's only button, while the HUD's buttons under it do not count.
  t.obj("Pause Canvas/Quit").setActive(false);
  press({"Return"});
  EXPECT_EQ(calls(), std::vector<std::string>{"Continue"});
}

// Sight and touch have to agree: what the panel hides cannot be tapped, and what shows through it
// can.
TEST_F(UiLayoutTest, AnOpaquePanelHidesWhatLiesWhollyUnderIt) {
  // A screen fade without a place covers the whole screen once it is opaque.
  t.load({{"objects",
           {{{"name", "Fade"},
             {"components", {{{"type", "Canvas"}}, {{"type", "Image"}, {"color", {0, 0, 0, 1}}}}}}}}},
         "Fade", true);
  // The HUD is still loaded beside the fade; the same texts come back below once the fade is no
  // longer opaque.
  EXPECT_EQ(expect({{"screen", {{"hides", {"[Pause]", "5000"}}}}}), "");
  EXPECT_NE(step({{"tap", "Pause"}}).find("an opaque panel covers it"), std::string::npos);
  // Changes the live component, so the next layout sees it without a reload. The fade is not
  // modal, and once half transparent it blocks neither the view nor the tap.
  t.get<eng::Image>("Fade").color.a = 0.5f;
  EXPECT_EQ(expect({{"screen", {{"shows", {"[Pause]", "5000"}}}}}), "");
  EXPECT_EQ(step({{"tap", "Pause"}}), "");
  // A coin is a disc: even opaque it leaves its box's corners, and what lies under them, in sight.
  t.get<eng::Image>("Fade").color.a = 1.0f;
  // The colour is opaque again, so only the shape can make the difference in the two checks that
  // follow.
  t.get<eng::Image>("Fade").shape = "coin";
  EXPECT_EQ(expect({{"screen", {{"shows", {"[Pause]", "5000"}}}}}), "");
  EXPECT_EQ(step({{"tap", "Pause"}}), "");
}

// Goes through one runtime from the first start, over closing the hint, to a reload and a request
// by hand, so the stored value has to survive between the two loads.
TEST(ControlsHelpTest, TheFirstRunHintComesOnceAndTheControlsScreenWhenAsked) {
  TestRuntime t([] {
    testsupport::TestOptions o;
    o.withGame = false;
    return o;
  }());
  // The Controls panel starts inactive, and two buttons work the helper: Open calls Show and OK
  // calls Hide. The panel is modal, so Open cannot be reached while the hint is up.
  const json scene = {
      {"objects",
       {{{"name", "Help"}, {"components", {{{"type", "ControlsHelp"}, {"panel", "Canvas/Controls"}, {"firstRunKey", "controls_seen"}}}}},
        {{"name", "Canvas"},
         {"components", {{{"type", "Canvas"}}}},
         {"children",
          {{{"name", "Open"},
            {"components",
             {{{"type", "Button"}, {"onClick", {{{"target", "Help"}, {"component", "ControlsHelp"}, {"op", "Show"}}}}},
              {{"type", "UiRect"}, {"anchor", {0, 0}}, {"pivot", {0, 0}}, {"size", {120, 90}}}}}},
           {{"name", "Controls"},
            {"active", false},
            {"components", {{{"type", "Image"}, {"color", {0, 0, 0, 0.8}}}, {{"type", "UiRect"}, {"size", {800, 500}}, {"modal", true}}}},
            {"children",
             {{{"name", "Keys"}, {"components", {{{"type", "Text"}, {"text", "Space: jump"}}, {{"type", "UiRect"}, {"size", {600, 60}}}}}},
              {{"name", "OK"},
               {"components",
                {{{"type", "Button"}, {"onClick", {{{"target", "Help"}, {"component", "ControlsHelp"}, {"op", "Hide"}}}}},
                 {{"type", "UiRect"}, {"offset", {0, 150}}, {"size", {200, 90}}}}}}}}}}}}}}};
  eng::ScenarioRunner runner{t.rt(), testsupport::kFrameDt};
  auto run = [&](const json& s) { return runner.runStep(s, 1); };
  t.load(scene);
  // The hint appears once the scene has run, not on loading, so a frame has to pass before
  // looking.
  ASSERT_EQ(run({{"frames", 1}}), "");
  EXPECT_EQ(run({{"expect", {{"screen", {{"shows", {"Space: jump", "[OK]"}}}}}}}), "") << "the first run shows the hint";
  EXPECT_NE(run({{"tap", "Open"}}).find("modal panel"), std::string::npos);
  ASSERT_EQ(run({{"tap", "OK"}}), "");
  // The key is read after OK has closed the panel, and it is what keeps the hint away on the next
  // load.
  EXPECT_EQ(run({{"expect", {{"store", "controls_seen"}, {"is", 1}}}}), "");
  EXPECT_EQ(run({{"expect", {{"screen", {{"shows", {"[Open]"}}, {"only", true}}}}}}), "");

  t.load(scene);  // the scene again: the hint has been seen
  ASSERT_EQ(run({{"frames", 1}}), "");
  EXPECT_EQ(run({{"expect", {{"screen", {{"hides", {"Space: jump"}}}}}}}), "");
  // Show opens the panel even though the key is already stored; the key only holds back the
  // automatic hint.
  ASSERT_EQ(run({{"tap", "Open"}}), "");  // the controls screen, from the pause menu say
  EXPECT_EQ(run({{"expect", {{"screen", {{"shows", {"Space: jump", "[OK]"}}}}}}}), "");
}

// If each canvas began a column of its own, the first buttons of all three would lie on top of
// each other.
TEST(UiLayoutFallback, ElementsWithoutAPlaceShareOneColumnAcrossCanvases) {
  TestRuntime t([] {
    testsupport::TestOptions o;
    o.withGame = false;
    return o;
  }());
  json objects = json::array();
  for (int c = 0; c < 3; ++c) {
    json children = json::array();
    // The names B0 to B3 repeat on each canvas, so the failure messages print paths instead of
    // names.
    for (int i = 0; i < 4; ++i)
      children.push_back({{"name", "B" + std::to_string(i)}, {"components", {{{"type", "Button"}}}}});
    objects.push_back({{"name", "Canvas" + std::to_string(c)}, {"components", {{{"type", "Canvas"}}}}, {"children", children}});
  }
  t.load({{"objects", objects}});
  const eng::UiScreen s = eng::layoutScreen(t.rt(), 1280, 720);
  // Three canvases with four buttons each. A lost item would otherwise go unnoticed, as the loops
  // below only look at what is there.
  ASSERT_EQ(s.items.size(), 12u);
  for (std::size_t i = 0; i < s.items.size(); ++i) {
    EXPECT_TRUE(s.tappable(s.items[i])) << s.items[i].object->path();
    // Starting at i + 1 compares each pair once and never an item with itself: 66 pairs for 12
    // items.
    for (std::size_t j = i + 1; j < s.items.size(); ++j)
      EXPECT_FALSE(s.items[i].box.overlaps(s.items[j].box)) << s.items[i].object->path() << " / " << s.items[j].object->path();
  }
}

}  // namespace
