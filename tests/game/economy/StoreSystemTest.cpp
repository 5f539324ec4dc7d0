// The vehicle store: prices at their boundaries, owned vehicles restored at start-up, selects that
// copy templates or move scene vehicles, and purchases that survive a restart.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/math/Euler.h"
#include "engine/store/SettingsStore.h"
#include "tests/game/economy/EconomyFixture.h"

using economytest::EconomyTest;
using game::Point;
using game::StoreSystem;
using testsupport::TestRuntime;

namespace {

// Presses the shop's canvas controls in a TestRuntime and checks that the controls' active flags,
// the static Point::money and the settings store agree afterwards. Balances and "CarN" keys are
// seeded before openShop, because the shop takes up the saved state when it opens. Tests that span
// a restart pass one temporary directory to several runtimes, so the later one reads what the
// earlier one saved. The kill test forks, lets the child die inside a purchase and reads the saved
// file from the parent.
int countNamed(TestRuntime& t, const std::string& name) {
  int n = 0;
  for (eng::SceneObject* o : t->allObjects())
    if (o->name() == name) ++n;
  return n;
}

// Rotations are compared as rotations, not angle by angle, because different Euler triples can
// describe the same turn. The checks are EXPECTs, so one call reports every coordinate that is
// off.
void expectAtSpot(eng::SceneObject& car, eng::Vec3 euler) {
  const eng::Vec3 p = car.position();
  EXPECT_FLOAT_EQ(p.x, 5.0f);
  EXPECT_FLOAT_EQ(p.y, 0.0f);
  EXPECT_FLOAT_EQ(p.z, 100.0f);
  EXPECT_TRUE(eng::sameRotation(car.rotation(), eng::quatFromEuler(euler))) << car.name();
}

// The balance is either the exact price or one coin less, so a purchase leaves 0 and a refusal
// leaves the balance as it was.
struct PriceCase {
  int vehicle;
  int balance;
  bool buys;
};

class Price : public EconomyTest, public ::testing::WithParamInterface<PriceCase> {};

TEST_P(Price, ExactBalanceBuysOneBelowOnlyComplains) {
  const PriceCase c = GetParam();
  const std::string n = std::to_string(c.vehicle);
  TestRuntime t(economytest::options());
  t->store().setInt("player_money", c.balance);
  economytest::openShop(t);

  ASSERT_TRUE(economytest::press(t, "Canvas/Buy" + n));

  EXPECT_EQ(t.obj("Canvas/Buy" + n).activeSelf(), !c.buys);
  EXPECT_EQ(t.obj("Canvas/Select" + n).activeSelf(), c.buys);
  // Vehicle 0 with 5000 ends at 0, while with 4999 it stays at 4999. The static and the stored
  // balance are checked separately, since either could be updated without the other.
  EXPECT_EQ(Point::money, c.buys ? 0 : c.balance);
  EXPECT_EQ(t->store().getInt("player_money"), c.buys ? 0 : c.balance);
  EXPECT_EQ(t->store().hasKey("Car" + n), c.buys);
  // The fallback "unset" comes back when the key is missing, which tells a refused purchase from a
  // stored entry.
  EXPECT_EQ(t->store().getString("Car" + n, "unset"), c.buys ? "" : "unset");
  EXPECT_EQ(economytest::playCount(t, "Store/Ok"), c.buys ? 1 : 0);
  EXPECT_EQ(economytest::playCount(t, "Store/Short"), c.buys ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Vehicles, Price,
                         ::testing::Values(PriceCase{0, 5000, true}, PriceCase{0, 4999, false},
                                           PriceCase{1, 7000, true}, PriceCase{1, 6999, false},
                                           PriceCase{2, 10000, true}, PriceCase{2, 9999, false},
                                           PriceCase{3, 20000, true}, PriceCase{3, 19999, false}));

// Owned and unowned vehicles alternate, so a shop that switched all rows alike or shifted them by
// one would fail.
TEST_F(EconomyTest, OwnedVehiclesShowTheirSelectControlAtStartUp) {
  TestRuntime t(economytest::options());
  t->store().setString("Car1", "");
  t->store().setString("Car3", "");
  t->store().setInt("player_money", 0);  // owned whatever the balance
  // The field is static and outlives a runtime, so a planted value shows that opening the shop
  // replaces it.
  StoreSystem::currentXP = "left over";
  economytest::openShop(t);

  for (int i = 0; i < 4; ++i) {
    const bool owned = i == 1 || i == 3;
    const std::string n = std::to_string(i);
    EXPECT_EQ(t.obj("Canvas/Buy" + n).activeSelf(), !owned) << i;
    EXPECT_EQ(t.obj("Canvas/Select" + n).activeSelf(), owned) << i;
  }
  EXPECT_EQ(StoreSystem::currentXP, "");
}

// Each select adds a copy and points store.Cars at the newest one; earlier copies stay in the
// scene, which the counts at the end confirm.
TEST_F(EconomyTest, CopiedCarsMultiplyAtTheSpotKeepingTheirTemplateRotation) {
  TestRuntime t(economytest::options());
  for (const char* key : {"Car0", "Car1"}) t->store().setString(key, "");
  economytest::openShop(t);
  auto& store = t.get<StoreSystem>("Store");

  // Placement is checked right after each select: overlapping copies are pushed apart by physics.
  ASSERT_TRUE(economytest::press(t, "Canvas/Select0"));
  eng::SceneObject* first = store.Cars.get();
  ASSERT_TRUE(first);
  expectAtSpot(*first, {0, 90, 0});
  ASSERT_TRUE(economytest::press(t, "Canvas/Select0"));
  ASSERT_TRUE(store.Cars.valid());
  EXPECT_NE(store.Cars.get(), first);
  expectAtSpot(*store.Cars, {0, 90, 0});
  EXPECT_EQ(store.Cars->tag(), "Vehicle");
  // Counting two frames later shows that both copies last beyond the frame that made them.
  t.frames(2);
  EXPECT_EQ(countNamed(t, "Lambargini(Clone)"), 2);

  ASSERT_TRUE(economytest::press(t, "Canvas/Select1"));
  EXPECT_EQ(store.Cars->name(), "NewCar(Clone)");
  expectAtSpot(*store.Cars, {0, 180, 0});

  // No key was seeded for this car: it can be selected without a purchase.
  ASSERT_TRUE(economytest::press(t, "Canvas/SelectFree"));
  EXPECT_EQ(store.Cars->name(), "FreeCar(Clone)");
  expectAtSpot(*store.Cars, {0, 270, 0});
  t.frames(2);
  EXPECT_EQ(countNamed(t, "Lambargini(Clone)"), 2);
  EXPECT_EQ(countNamed(t, "NewCar(Clone)"), 1);
}

// Vehicles 2 and 3 already stand in the scene, so selecting one moves that object instead of
// copying a template.
TEST_F(EconomyTest, SceneVehiclesAreSwitchedOnAndMovedBackToTheSpot) {
  TestRuntime t(economytest::options());
  for (const char* key : {"Car2", "Car3"}) t->store().setString(key, "");
  economytest::openShop(t);
  auto& store = t.get<StoreSystem>("Store");

  struct Case {
    const char* control;
    const char* vehicle;
    eng::Vec3 euler;  // as the scene placed it
  };
  for (const Case c : {Case{"Canvas/Select2", "FlyingCar", {0, 15, 0}}, Case{"Canvas/Select3", "Vertalyot", {0, 25, 0}}}) {
    ASSERT_TRUE(economytest::press(t, c.control));
    EXPECT_TRUE(t.obj(c.vehicle).activeSelf());
    expectAtSpot(t.obj(c.vehicle), c.euler);

    // Moved away while already active, the vehicle must return on the second press, with its count
    // still 1.
    t.obj(c.vehicle).setPosition({-30, 0, 7});
    ASSERT_TRUE(economytest::press(t, c.control));
    expectAtSpot(t.obj(c.vehicle), c.euler);
    EXPECT_EQ(countNamed(t, c.vehicle), 1);
  }
  EXPECT_FALSE(store.Cars.valid());  // only copies become Cars
}

TEST_F(EconomyTest, RestartKeepsPurchasesCoinsAndBalance) {
  const auto save = testsupport::freshTempDir();
  {
    TestRuntime t(economytest::options(save));
    // Vehicle 2 costs 10000, which leaves 2000, and the coin brings the balance to 2005. The
    // enclosing block closes this runtime before the next one opens the same save.
    t->store().setInt("player_money", 12000);
    economytest::openShop(t);
    ASSERT_TRUE(economytest::press(t, "Canvas/Buy2"));
    economytest::moveInto(t, "Player", "Coin4");
    ASSERT_EQ(Point::money, 2005);
  }
  // With the static balance cleared, the 2005 seen after the restart can only come from the save.
  Point::resetClassState();
  {
    TestRuntime t(economytest::options(save));
    EXPECT_EQ(t->store().getInt("player_money"), 2005);
    EXPECT_TRUE(t->store().hasKey("Car2"));
    economytest::openShop(t);
    EXPECT_EQ(Point::money, 2005);
    EXPECT_FALSE(t.obj("Canvas/Buy2").activeSelf());
    EXPECT_TRUE(t.obj("Canvas/Select2").activeSelf());
    EXPECT_TRUE(t.obj("Canvas/Buy0").activeSelf());
    EXPECT_TRUE(t->findPath("Coin4"));  // a collected coin comes back with its scene
  }
}

// A purchase is one save: killed the moment its first key is written (before the second), the game
// comes back with the car and the balance both as they were, never a free car.
TEST_F(EconomyTest, AKillInTheMiddleOfAPurchaseKeepsTheCarAndTheBalanceTogether) {
  const auto save = testsupport::freshTempDir();
  {
    TestRuntime t(economytest::options(save));
    // Exactly the price of vehicle 0. Closing this runtime before the fork leaves the balance in
    // the file and no open store for the child to inherit.
    t->store().setInt("player_money", 5000);
  }
  const pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    auto* t = new TestRuntime(economytest::options(save));  // never destroyed: no close
    economytest::openShop(*t);
    (*t)->store().setObserver([](const eng::StoreEvent& e) {
      // SIGKILL cannot be caught, so no destructor or exit handler gets to finish the save. Either
      // key triggers it, so the test does not depend on which is written first.
      if (e.key == "Car0" || e.key == "player_money") raise(SIGKILL);
    });
    economytest::press(*t, "Canvas/Buy0");
    // Reached only if neither key was written; the parent then sees a normal exit and the
    // WIFSIGNALED check fails. _exit also keeps the child from running the rest of the test
    // program.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  eng::StoreEntry car, money;
  bool hasCar = false, hasMoney = false;
  // Reading the file directly, with no runtime started on it, shows the state exactly as the
  // killed process left it.
  ASSERT_EQ(eng::SettingsStore::readFromFile(save / "prefs.sqlite", "Car0", car, hasCar), "");
  ASSERT_EQ(eng::SettingsStore::readFromFile(save / "prefs.sqlite", "player_money", money, hasMoney), "");
  ASSERT_TRUE(hasMoney);
  EXPECT_FALSE(hasCar) << "the car was saved without its price";
  EXPECT_EQ(money.value, 5000);

  // Not killed, both are saved.
  TestRuntime t(economytest::options(save));
  economytest::openShop(t);
  ASSERT_TRUE(economytest::press(t, "Canvas/Buy0"));
  // The runtime is still open here, so the purchase has to be in the file without waiting for a
  // close.
  ASSERT_EQ(eng::SettingsStore::readFromFile(save / "prefs.sqlite", "Car0", car, hasCar), "");
  ASSERT_EQ(eng::SettingsStore::readFromFile(save / "prefs.sqlite", "player_money", money, hasMoney), "");
  EXPECT_TRUE(hasCar);
  EXPECT_EQ(money.value, 0);
}

}  // namespace
