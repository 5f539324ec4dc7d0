// The effect showcase, through its controls: one effect shown, its label red, the others grey.
#include <gtest/gtest.h>

#include "engine/ui/Controls.h"
#include "engine/ui/Text.h"
#include "tests/game/ambience/AmbienceFixture.h"

using namespace ambiencetest;

namespace {

// Builds a canvas whose buttons and toggle are bound to ShowMoney through scene data, then presses
// them as a player would and reads back which effects are active and how the labels are coloured.
// The component finds effects and labels through two lists in the same order, so number i names
// the same pair throughout. Colours are compared exactly.
const eng::Color kGrey{50.0f / 255, 50.0f / 255, 50.0f / 255, 1};
const eng::Color kRed{1, 0, 0, 1};

struct Showcase : World {
  Showcase() {
    json effects = json::array(), labels = json::array(), buttons = json::array();
    for (int i = 1; i <= 5; ++i) {
      effects.push_back("Effects/E" + std::to_string(i));
      labels.push_back("Canvas/B" + std::to_string(i) + "/Label");
      json button = {{"name", "B" + std::to_string(i)},
                     {"children", {{{"name", "Label"}, {"components", {{{"type", "Text"}, {"text", "FX"}}}}}}}};
      // The fifth entry gets a label but no button, so it is there to be hidden and greyed by the
      // other four.
      if (i <= 4)
        button["components"] = {{{"type", "Button"},
                                 {"onClick", {{{"target", "Canvas"}, {"component", "ShowMoney"},
                                               {"op", "ShowEffect" + std::to_string(i)}}}}}};
      buttons.push_back(button);
    }
    buttons.push_back({{"name", "Wind"},
                       {"components", {{{"type", "Toggle"}, {"isOn", true},
                                        {"onValueChanged", {{{"target", "Canvas"}, {"component", "ShowMoney"},
                                                             {"op", "SwitchWindzone"}}}}}}}});
    json effectObjects = json::array();
    for (int i = 1; i <= 5; ++i) effectObjects.push_back({{"name", "E" + std::to_string(i)}});
    t.load({{"objects",
             {{{"name", "Effects"}, {"children", effectObjects}},
              {{"name", "WindZone"}},
              {{"name", "Canvas"},
               {"children", buttons},
               {"components",
                {{{"type", "Canvas"}},
                 {{"type", "ShowMoney"}, {"effects", effects}, {"buttonText", labels}, {"objWindzone", "WindZone"}}}}}}}});
  }
  // ASSERT_TRUE needs a void function and leaves only this helper when it fails; the calling test
  // goes on.
  void press(const std::string& control) { ASSERT_TRUE(t.get<eng::UiControl>("Canvas/" + control).press()); }
  bool shown(int i) { return t.obj("Effects/E" + std::to_string(i)).activeSelf(); }
  eng::Color label(int i) { return t.get<eng::Text>("Canvas/B" + std::to_string(i) + "/Label").color; }
};

}  // namespace

TEST(ShowMoneyTest, EachControlShowsItsEffectAndReddensItsLabel) {
  Showcase s;
  // The showcase is not reset between passes, so pass 2 also proves that effect 1 was hidden
  // again.
  for (int chosen = 1; chosen <= 4; ++chosen) {
    SCOPED_TRACE(chosen);
    s.press("B" + std::to_string(chosen));
    for (int i = 1; i <= 5; ++i) {
      EXPECT_EQ(s.shown(i), i == chosen) << i;  // the fifth effect is never shown
      EXPECT_EQ(s.label(i), i == chosen ? kRed : kGrey) << i;
    }
  }
}

TEST(ShowMoneyTest, ChoosingTheShownEffectAgainRestartsIt) {
  Showcase s;
  s.press("B2");
  const auto& trace = s.t->trace().recorded();
  // Marks the end of the trace before the second press, so that events from the first one are not
  // counted.
  const std::size_t from = trace.size();
  s.press("B2");
  EXPECT_TRUE(s.shown(2));
  int hidden = 0, shownAgain = 0;
  for (std::size_t i = from; i < trace.size(); ++i) {
    const auto& e = trace[i];
    if (e["object"] != "Effects/E2") continue;
    // The comparison adds 0 or 1; one of each event means the effect was switched off and on, not
    // just left active.
    hidden += e["event"] == "object hidden";
    shownAgain += e["event"] == "object shown";
  }
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(shownAgain, 1);
}

TEST(ShowMoneyTest, WindToggleLeavesEffectsAndLabelsAlone) {
  Showcase s;
  s.press("B3");
  const eng::Color grey = s.label(1);
  // The toggle starts on, so the first press turns the wind zone off and the second brings it
  // back.
  s.press("Wind");
  EXPECT_FALSE(s.t.obj("WindZone").activeSelf());
  s.press("Wind");
  EXPECT_TRUE(s.t.obj("WindZone").activeSelf());
  EXPECT_TRUE(s.shown(3));
  EXPECT_EQ(s.label(3), kRed);
  EXPECT_EQ(s.label(1), grey);
}
