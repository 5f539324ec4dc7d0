// Screen buttons that stand in for the keyboard: a tap holds the input for one frame, so tapping on
// every frame (what the window does while a finger rests on a repeating control) holds it down.
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/runner/ScenarioRunner.h"
#include "tests/support/TestRuntime.h"

using nlohmann::json;
using testsupport::TestRuntime;

namespace {

json screenButton(const std::string& name, json inputButton) {
  json press = {{"target", "Canvas/" + name}, {"component", "InputButton"}, {"op", "Press"}};
  return {{"name", name},
          {"components",
           {{{"type", "Button"}, {"repeat", true}, {"onClick", {press}}},
            inputButton,
            {{"type", "UiRect"}, {"anchor", {1, 1}}, {"pivot", {1, 1}}, {"offset", {-24, -24}}, {"size", {120, 120}}}}}};
}

TEST(InputButton, TappedEveryFrameItHoldsItsKeyOrButtonAsTheKeyboardWould) {
  struct Case {
    const char* label;
    json inputButton;
    float climbed;  // metres the helicopter rises in a second of holding
  };
  const std::vector<Case> cases = {
      {"Climb", {{"type", "InputButton"}, {"key", "R"}}, 1.0f},
      {"Descend", {{"type", "InputButton"}, {"key", "F"}}, -1.0f},
      {"Jump", {{"type", "InputButton"}, {"button", "Jump"}}, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TestRuntime t;
    t.load({{"objects",
             {{{"name", "Heli"},
               {"position", {0, 20, 0}},
               {"components",
                {{{"type", "Rigidbody"}, {"mass", 1}, {"constraints", 112}},
                 {{"type", "BoxCollider"}},
                 {{"type", "HelicopterMovement"}, {"forwardAxis", ""}, {"turnAxis", ""}}}}},
              {{"name", "Canvas"}, {"components", {{{"type", "Canvas"}}}}, {"children", {screenButton(c.label, c.inputButton)}}}}}});
    eng::ScenarioRunner runner{t.rt(), testsupport::kFrameDt};
    eng::Input& in = *eng::Input::of(t.rt());
    bool jumped = false;
    for (int frame = 0; frame < 60; ++frame) {
      ASSERT_EQ(runner.runStep({{"tap", c.label}}, 1), "");
      t.frames(1);
      jumped = jumped || in.button("Jump");
    }
    const float y = t.obj("Heli").position().y - 20.0f;
    if (c.climbed > 0) EXPECT_GT(y, c.climbed);
    else if (c.climbed < 0) EXPECT_LT(y, c.climbed);
    else EXPECT_NEAR(y, 0.0f, 0.05f);
    EXPECT_EQ(jumped, c.climbed == 0.0f) << "the named button only where no key is given";
  }
}

}  // namespace
