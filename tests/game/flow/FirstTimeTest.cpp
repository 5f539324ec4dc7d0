// The data-version reset and the "FirstScene" switch.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/economy/Point.h"
#include "tests/support/TestRuntime.h"

using nlohmann::json;
using testsupport::TestRuntime;

namespace {

// A wallet first, so it has loaded the balance before the reset runs at scene start.
json firstTimeScene() {
  // "Old" starts active and "New" inactive, so a switch has to change both and a missing switch
  // changes neither.
  return {{"objects",
           {{{"name", "Wallet"}, {"components", {{{"type", "Point"}}}}},
            {{"name", "Gate"}, {"components", {{{"type", "FirstTime"}, {"obj0", "Old"}, {"obj1", "New"}}}}},
            {{"name", "Old"}},
            {{"name", "New"}, {"active", false}}}}};
}

// Progress of different kinds and both value types: balance, route code, a vehicle and further
// markers. The wipe has to remove them all, whichever component owns them.
void fillProgress(eng::SettingsStore& s) {
  s.setInt("player_money", 3000);
  s.setInt("StartSave", 2);
  s.setInt("FirstTime", 1);
  s.setString("Car0", "");
  s.setString("Race", "");
}

struct VersionCase {
  // No value means that the key is missing from the store, which is a different case from a stored
  // low number.
  std::optional<int> code;
  bool wipes;
};

class VersionCode : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionCode, OldDataIsWipedAndStampedNewerIsKept) {
  const VersionCase c = GetParam();
  game::Point::resetClassState();
  TestRuntime t;
  fillProgress(t->store());
  if (c.code) t->store().setInt("game_version_code", *c.code);
  // Taken after the version code is set and before the scene loads, so it holds exactly what a
  // kept store must still contain.
  const auto before = t->store().entries();
  t.load(firstTimeScene());
  t.frames(1);

  // Counting the clears shows that a wipe happens once and that newer data is never cleared and
  // written back.
  int clears = 0;
  for (const auto& e : t->trace().recorded())
    if (e["event"] == "store cleared") ++clears;
  if (c.wipes) {
    const auto after = t->store().entries();
    // Just the stamp is left. The wallet, which had already loaded 3000, must not have written its
    // balance back either.
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].key, "game_version_code");
    EXPECT_EQ(after[0].type, "int");
    EXPECT_EQ(after[0].value, 5);
    EXPECT_EQ(clears, 1);
  } else {
    const auto after = t->store().entries();
    // A fatal check, since the loop below indexes both lists and would read past the shorter one.
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
      EXPECT_EQ(after[i].key, before[i].key);
      // The code is among the compared entries, so a stored 6 must stay 6 and not be lowered to 5.
      EXPECT_EQ(after[i].value, before[i].value);
    }
    EXPECT_EQ(clears, 0);
  }
}

// The limit is 5. A missing code, -1 and 4 count as old; 5 itself and anything newer is kept.
INSTANTIATE_TEST_SUITE_P(Codes, VersionCode,
                         ::testing::Values(VersionCase{std::nullopt, true}, VersionCase{-1, true},
                                           VersionCase{4, true}, VersionCase{5, false},
                                           VersionCase{6, false}));

TEST(FirstTime, FreshInstallStartsFromDefaults) {
  game::Point::resetClassState();
  TestRuntime t;
  t.load(firstTimeScene());
  t.frames(1);

  // A fresh install goes through the same reset and is stamped, so the next start keeps its data.
  EXPECT_EQ(t->store().getInt("game_version_code"), 5);
  EXPECT_EQ(game::Point::money, 1000);
  EXPECT_FALSE(t->store().hasKey("Car0"));
  EXPECT_TRUE(t.obj("Old").activeSelf());
  EXPECT_FALSE(t.obj("New").activeSelf());
}

struct SceneCase {
  int code;
  std::optional<int> firstScene;
  bool switches;
};

class FirstSceneSwitch : public ::testing::TestWithParam<SceneCase> {};

TEST_P(FirstSceneSwitch, OnlyExactlyOneSwapsTheObjects) {
  const SceneCase c = GetParam();
  game::Point::resetClassState();
  TestRuntime t;
  t->store().setInt("game_version_code", c.code);
  // Without a value the key is left out, which must behave like any number other than 1.
  if (c.firstScene) t->store().setInt("FirstScene", *c.firstScene);
  t.load(firstTimeScene());
  t.frames(1);

  // Both objects are checked, because a switch that hides one without showing the other would
  // leave the scene with neither.
  EXPECT_EQ(t.obj("Old").activeSelf(), !c.switches);
  EXPECT_EQ(t.obj("New").activeSelf(), c.switches);
}

// With code 4 the reset has already removed "FirstScene" when it is read.
INSTANTIATE_TEST_SUITE_P(Values, FirstSceneSwitch,
                         ::testing::Values(SceneCase{5, std::nullopt, false}, SceneCase{5, 0, false},
                                           SceneCase{5, 1, true}, SceneCase{5, 2, false},
                                           SceneCase{4, 1, false}));

TEST(FirstTime, ResetLeavesALoadedBalanceInMemory) {
  game::Point::resetClassState();
  TestRuntime t;
  t->store().setInt("game_version_code", 4);
  t->store().setInt("player_money", 3000);
  t.load(firstTimeScene());
  t.frames(1);

  // The wallet loaded 3000 before the reset cleared the store, and the reset does not reach into
  // memory.
  EXPECT_EQ(game::Point::money, 3000);
  EXPECT_FALSE(t->store().hasKey("player_money"));

  t.get<game::Point>("Wallet").AddCoin();
  // The next payment saves the whole balance from memory, 3000 + 5000 = 8000, so the wiped balance
  // returns to the store.
  EXPECT_EQ(t->store().getInt("player_money"), 8000);
}

}  // namespace
