// The wallet: loading and showing the balance, coin points by number and tag, the add operations,
// the 32-bit limit and payouts that arrive before any Point of the run has loaded the balance.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/ui/Text.h"
#include "game/ads/SaveSystem.h"
#include "tests/game/economy/EconomyFixture.h"

using economytest::EconomyTest;
using game::Point;
using testsupport::TestRuntime;

namespace {

// With no saved balance the wallet starts at 1000, held in the class and on the label; the key
// stays absent until something pays.
TEST_F(EconomyTest, FreshStoreLoadsTheDefaultWithoutWritingIt) {
  TestRuntime t(economytest::options());
  economytest::openShop(t);

  EXPECT_EQ(Point::money, 1000);
  EXPECT_EQ(t.get<eng::Text>("Canvas/Money").text, "1000");
  EXPECT_TRUE(Point::instance.valid());
  EXPECT_FALSE(t->store().hasKey("player_money"));
}

TEST_F(EconomyTest, BalanceShowsAsPlainDecimal) {
  for (auto [stored, shown] : std::vector<std::pair<int, std::string>>{
           {-250, "-250"}, {0, "0"}, {1234567, "1234567"}, {INT_MIN, "-2147483648"}}) {
    // SetUp runs once per test, not once per row, so each pass clears the class-wide balance
    // itself before starting its runtime.
    Point::resetClassState();
    TestRuntime t(economytest::options());
    // The store is filled before the shop opens, because the balance is read while the scene
    // starts.
    t->store().setInt("player_money", stored);
    economytest::openShop(t);
    EXPECT_EQ(t.get<eng::Text>("Canvas/Money").text, shown) << stored;
  }
}

TEST_F(EconomyTest, LabelFollowsTheBalanceAndIsShownAgainWhenOverwritten) {
  TestRuntime t(economytest::options());
  economytest::openShop(t);
  auto& label = t.get<eng::Text>("Canvas/Money");

  Point::money = 1500;
  t.frames(1);
  EXPECT_EQ(label.text, "1500");
  // The balance stays at 1500 here, so a label refreshed just on a change of balance would keep
  // the spoilt text.
  label.text = "spoilt";
  t.frames(1);
  EXPECT_EQ(label.text, "1500");
  Point::money = 1499;
  t.frames(1);
  EXPECT_EQ(label.text, "1499");
}

struct CoinCase {
  const char* body;
  bool pays;
};

// Deriving from EconomyTest runs its SetUp before every parameter, so one body's payout can't leak
// into the next case.
class CoinByTag : public EconomyTest, public ::testing::WithParamInterface<CoinCase> {};

TEST_P(CoinByTag, OnlyThePlayerOrACarCollects) {
  const CoinCase c = GetParam();
  TestRuntime t(economytest::options());
  t->store().setInt("player_money", 2000);
  economytest::openShop(t);

  economytest::moveInto(t, c.body, "Coin4");

  EXPECT_EQ(Point::money, c.pays ? 2005 : 2000);
  EXPECT_EQ(t->store().getInt("player_money"), c.pays ? 2005 : 2000);
  // Collecting removes the coin: the lookup gives null for a body that pays, while for Traffic the
  // coin is still there.
  EXPECT_EQ(t->findPath("Coin4") == nullptr, c.pays);
  EXPECT_EQ(t.get<eng::Text>("Canvas/Money").text, c.pays ? "2005" : "2000");

  // Leaving a collected coin changes nothing: it is gone.
  economytest::moveAway(t, c.body);
  EXPECT_EQ(Point::money, c.pays ? 2005 : 2000);
}

INSTANTIATE_TEST_SUITE_P(Bodies, CoinByTag,
                         ::testing::Values(CoinCase{"Player", true}, CoinCase{"Car", true},
                                           CoinCase{"Traffic", false}));

// The number picks the coin, its control and its group by name; soundFirst tells whether the sound
// is traced before the control appears.
struct GoCase {
  int number;
  bool soundFirst;
};

class GoPoint : public EconomyTest, public ::testing::WithParamInterface<GoCase> {};

TEST_P(GoPoint, OffersItsControlWhileThePlayerStandsInIt) {
  const GoCase c = GetParam();
  const std::string n = std::to_string(c.number);
  const std::string coin = "Coin" + n, control = "Canvas/Go" + n, group = "Group" + n;
  TestRuntime t(economytest::options());
  economytest::openShop(t);

  // Another tag shows nothing.
  economytest::moveInto(t, "Traffic", coin);
  EXPECT_FALSE(t.obj(control).activeSelf());
  economytest::moveAway(t, "Traffic");

  // Counting from here leaves out the events of loading and of the Traffic visit, so the whole
  // list can be compared, order included.
  std::size_t from = t->trace().recorded().size();
  economytest::moveInto(t, "Player", coin);
  const std::vector<std::string> played = {"audio played " + coin, "object shown " + control};
  const std::vector<std::string> shownFirst = {"object shown " + control, "audio played " + coin};
  EXPECT_EQ(economytest::pointEvents(t, from), c.soundFirst ? played : shownFirst);

  // Pressed while the player is still inside, since leaving hides the control.
  EXPECT_TRUE(economytest::press(t, control));
  EXPECT_TRUE(t.obj(group).activeSelf());

  from = t->trace().recorded().size();
  economytest::moveAway(t, "Player");
  // A one-entry list also rules out a second sound on leaving, or the opened group being hidden
  // along with its control.
  EXPECT_EQ(economytest::pointEvents(t, from), std::vector<std::string>{"object hidden " + control});
  EXPECT_EQ(Point::money, 1000);
}

INSTANTIATE_TEST_SUITE_P(Numbers, GoPoint,
                         ::testing::Values(GoCase{1, true}, GoCase{2, false}, GoCase{3, false}));

TEST_F(EconomyTest, AddOperationsPayAndSaveAtOnce) {
  struct Case {
    const char* op;
    int amount;
  };
  for (const Case c : {Case{"AddCoin", 5000}, Case{"AddCoin2", 4000}, Case{"AddCoin3", 10000},
                       Case{"AddRewardCoin", 5000}}) {
    Point::resetClassState();
    TestRuntime t(economytest::options());
    t->store().setInt("player_money", 300);
    economytest::openShop(t);
    // Any Point pays the same: use a go point, not the instance.
    ASSERT_TRUE(t->call(t.get<Point>("Coin2"), c.op)) << c.op;
    // No frame runs between the call and these checks, so the operation itself must both pay and
    // save: 300 + 5000 gives 5300 for AddCoin.
    EXPECT_EQ(Point::money, 300 + c.amount) << c.op;
    EXPECT_EQ(t->store().getInt("player_money"), 300 + c.amount) << c.op;
  }
}

TEST_F(EconomyTest, BalanceStopsAtTheLimitInsteadOfWrapping) {
  TestRuntime t(economytest::options());
  // With 4999 left below the limit, AddCoin's 5000 would land one past it, the smallest possible
  // overflow, and is cut to INT_MAX.
  t->store().setInt("player_money", INT_MAX - 4999);
  economytest::openShop(t);

  t.get<Point>("Coin1").AddCoin();  // exactly reaches the limit
  EXPECT_EQ(Point::money, INT_MAX);
  t.get<Point>("Coin1").AddCoin3();
  EXPECT_EQ(Point::money, INT_MAX);
  // The same limit holds for a coin collected by touch, which pays through the physics entry
  // instead of an add operation.
  economytest::moveInto(t, "Player", "Coin4");
  EXPECT_EQ(Point::money, INT_MAX);
  EXPECT_EQ(t->store().getInt("player_money"), INT_MAX);
}

// The rewarded-ad payout as the ad facade hands it over: with no live Point to call, it pays
// the wallet directly.
void earnReward(TestRuntime& t) {
  // A second payout in the same run finds the instance and skips the load.
  if (!game::SaveSystem::instance) t.load({{"objects", {{{"name", "Ads"}, {"components", {{{"type", "SaveSystem"}}}}}}}}, "Ads", true);
  // A failed ASSERT leaves just this helper; the calling test carries on with its own checks.
  ASSERT_TRUE(t->call(*game::SaveSystem::instance, "Rewarded_OnUserEarnedReward"));
}

TEST_F(EconomyTest, PayoutBeforeAnyPointAddsToTheSavedBalance) {
  const auto save = testsupport::freshTempDir();
  {
    // An earlier run leaves its balance in the class-wide value.
    TestRuntime t(economytest::options(save));
    t->store().setInt("player_money", 40);
    economytest::openShop(t);
    ASSERT_EQ(Point::money, 40);
  }
  // Point is deliberately not reset here: its stale 40 must still be in the class when the next
  // run pays out. SaveSystem is, so that earnReward loads one into the new runtime.
  game::SaveSystem::resetClassState();
  {
    TestRuntime t(economytest::options(save));
    t->store().setInt("player_money", 7000);  // changed outside the game between runs
    ASSERT_FALSE(Point::instance.valid());
    earnReward(t);
    // 7000 from the store plus 5000. Building on the stale 40 would give 5040.
    EXPECT_EQ(Point::money, 12000);
    EXPECT_EQ(t->store().getInt("player_money"), 12000);
    // Later payouts in the same run build on the loaded balance.
    earnReward(t);
    EXPECT_EQ(t->store().getInt("player_money"), 17000);
  }
  game::SaveSystem::resetClassState();
  {
    // An empty save directory means the default balance: 1000 + 5000 = 6000, whatever the previous
    // run left in the class.
    TestRuntime t(economytest::options(testsupport::freshTempDir("fresh")));
    earnReward(t);
    EXPECT_EQ(t->store().getInt("player_money"), 6000);
  }
  game::SaveSystem::resetClassState();
}

TEST_F(EconomyTest, PayoutThroughADestroyedInstanceStillArrives) {
  TestRuntime t(economytest::options());
  economytest::openShop(t);
  // The test depends on Coin4 being the instance, because collecting it is what destroys the
  // object the payout would go through.
  ASSERT_EQ(Point::instance.get(), &t.get<Point>("Coin4"));  // the last one created
  economytest::moveInto(t, "Player", "Coin4");
  ASSERT_FALSE(Point::instance.valid());

  earnReward(t);
  // 1000 to start with, 5 for the coin and 5000 for the reward.
  EXPECT_EQ(Point::money, 6005);
  EXPECT_EQ(t->store().getInt("player_money"), 6005);
  // SetUp doesn't reset SaveSystem, so a test that earns a reward clears it before it ends.
  game::SaveSystem::resetClassState();
}

}  // namespace
