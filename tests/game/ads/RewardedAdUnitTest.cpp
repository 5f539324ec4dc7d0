// The placeholder rewarded ad unit of the second ad network.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Controls.h"
#include "game/ads/RewardedAdUnit.h"
#include "tests/support/TestRuntime.h"

namespace {

using nlohmann::json;
using game::RewardedAdUnit;

// Runs RewardedAdUnit components in a test runtime: each scene is built as JSON, loaded, and
// stepped by a frame so that its components start, after which the log and loaded() are checked.
// The object builder lays the given fields over a bare component entry, so a test spells out just
// what differs. Settings have to be in place before the load, which is why the fixture writes them
// in its constructor.
json unit(const std::string& name, json fields = json::object()) {
  json c = {{"type", "RewardedAdUnit"}};
  c.update(fields);
  return {{"name", name}, {"components", {c}}};
}

struct UnitGame {
  testsupport::TestRuntime t;
  UnitGame() { t->settings()["ads"] = {{"rewarded_unit", "Rewarded_Android"}}; }
  std::size_t logged(const std::string& line) {
    std::size_t n = 0;
    // Compares the whole line, so a longer line that merely contains the text is not counted.
    for (const auto& l : t->log().lines()) n += l.text == line;
    return n;
  }
};

TEST(RewardedAdUnit, LoadsTheUnitNamedInTheSettingsWhenItsSceneStarts) {
  UnitGame g;
  // "Unit" has no id of its own and falls back to the setting, while the id in the scene data of
  // "Other" wins over it.
  g.t.load({{"objects", {unit("Unit"), unit("Other", {{"_androidAdUnitId", "Rewarded_iOS"}})}}});
  EXPECT_EQ(g.logged("Loading Ad: Rewarded_Android"), 0u);  // not before the scene starts
  g.t.frames(1);
  EXPECT_EQ(g.logged("Loading Ad: Rewarded_Android"), 1u);
  EXPECT_EQ(g.logged("Loading Ad: Rewarded_iOS"), 1u);
}

TEST(RewardedAdUnit, OnlyItsOwnUnitIdMarksItLoaded) {
  struct Case {
    const char* reported;
    bool loaded;
  };
  for (const Case& c : {Case{"Rewarded_Android", true}, Case{"rewarded_android", false}, Case{"Rewarded_Android ", false},
                        Case{"Interstitial_Android", false}, Case{"", false}}) {
    SCOPED_TRACE(c.reported);
    // A fresh game for each case, so a loaded flag set by one id cannot carry over to the next.
    UnitGame g;
    g.t.load({{"objects", {unit("Unit")}}});
    g.t.frames(1);
    auto& u = g.t.get<RewardedAdUnit>("Unit");
    EXPECT_FALSE(u.loaded());
    u.OnRewardedAdUnitLoaded(c.reported);
    // The report is logged even for a foreign id; only the flag depends on the match.
    EXPECT_EQ(g.logged(std::string("Ad Loaded: ") + c.reported), 1u);
    EXPECT_EQ(u.loaded(), c.loaded);
  }
}

TEST(RewardedAdUnit, DestructionRemovesOnlyTheRunTimeListenersOfItsButton) {
  UnitGame g;
  // The button's scene-data binding makes another unit log its load line on every press.
  json button = {{"name", "Show"},
                 {"components",
                  {{{"type", "Button"}, {"onClick", {{{"target", "Other"}, {"component", "RewardedAdUnit"}, {"op", "LoadAd"}}}}}}}};
  g.t.load({{"objects", {button, unit("Unit", {{"_showAdButton", "Show"}}), unit("Other", {{"_androidAdUnitId", "B"}}),
                         unit("Bare")}}});
  g.t.frames(1);
  auto& show = g.t.get<eng::Button>("Show");
  int heard = 0;
  show.addListener([&] { ++heard; });
  show.addListener([&] { ++heard; });

  g.t->destroy(g.t.obj("Unit"));
  g.t->destroy(g.t.obj("Bare"));  // no button: nothing to do
  g.t.frames(1);
  // The count covers listeners added at run time: it is zero here, yet the press below still
  // reaches the scene-data binding.
  EXPECT_EQ(show.listenerCount(), 0u);
  ASSERT_TRUE(show.press());
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(g.logged("Loading Ad: B"), 2u);  // the start, then the bound press
  for (const auto& l : g.t->log().lines()) EXPECT_NE(l.level, eng::LogLevel::Error) << l.text;
}

}  // namespace

TEST(RewardedAdUnit, WithoutTheSettingItLoadsTheShippedUnit) {
  testsupport::TestRuntime t;  // no "ads" settings at all
  t.load({{"objects", {unit("Unit")}}});
  t.frames(1);
  EXPECT_TRUE(t->log().contains("Loading Ad: Rewarded_Android"));
  auto& u = t.get<RewardedAdUnit>("Unit");
  u.OnRewardedAdUnitLoaded("");
  EXPECT_FALSE(u.loaded()) << "an empty unit name must not count as its own";
  u.OnRewardedAdUnitLoaded("Rewarded_Android");
  EXPECT_TRUE(u.loaded());
}

TEST(RewardedAdUnit, ItsPrivateStateCannotBeSetFromSceneData) {
  testsupport::TestRuntime t;
  for (const char* field : {"isLoaded", "_adUnitId"}) {
    std::vector<std::string> errors;
    // Each field gets a value of a fitting kind, a bool or a string, so that the refusal is about
    // access and not about type.
    EXPECT_EQ(t->scenes().loadFromJson("Bad", {{"objects", {unit("Unit", {{field, field == std::string("isLoaded") ? json(true) : json("x")}})}}}, false, &errors), nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(std::string("field \"") + field + "\": private state"), std::string::npos) << errors[0];
  }
}
