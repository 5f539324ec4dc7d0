/*
 * Keeps one balance both in class-wide memory and in the settings store, and turns trigger
 * contacts into payouts or button displays. Creating a Point loads the balance. Payouts meet in
 * addToBalance, which loads the balance first if need be, adds with a cap and hands the sum to
 * UpdateMoney to save. The label is not touched by a payout; a Point's update picks the new amount
 * up by comparing it with what it last showed.
 */
#include "game/economy/Point.h"

#include <cstdint>
#include <limits>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Text.h"

namespace game {

int Point::money = 0;
Ref<Point> Point::instance;

namespace {

// Whether this run has read the saved balance into `money` yet.
struct BalanceRead {
  // Set by loadBalance and UpdateMoney. While it is false, `money` may hold a value that did not
  // come from this run's store.
  bool done = false;
};

// The sum is formed in 64 bits, where two ints cannot overflow, so the limit tests see the true
// value: 2147483000 + 5000 gives 2147488000 and comes back as 2147483647.
int saturatingAdd(int a, int b) {
  const std::int64_t sum = std::int64_t(a) + b;
  if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return int(sum);
}

}  // namespace

// Reads the store again even when an earlier Point has loaded it, so a change made to `money`
// without saving is replaced here.
void Point::onCreate() {
  instance = this;
  loadBalance();
}

void Point::update() {
  eng::Text* text = moneyText.get();
  if (!text) return;
  // The label is set again only when the balance moved, or something else wrote over it.
  if (text == shownOn_ && money == shownMoney_ && text->text == shown_) return;
  shown_ = std::to_string(money);
  text->setText(shown_);
  shownOn_ = text;
  shownMoney_ = money;
}

void Point::onTriggerEnter(Collider& other) {
  if (!isPlayer(other)) return;
  switch (trigerNumber) {
    case 1:
      sound->play();
      show(Buttongo1);
      break;
    case 2:
      show(Buttongo2);
      sound->play();
      break;
    case 3:
      show(Buttongo3);
      sound->play();
      break;
    case 4:
      // Pays before removing the coin's own object, so the coin does not stay to be collected
      // again.
      addToBalance(5);
      destroy(object());
      break;
    default:
      break;
  }
}

void Point::onTriggerExit(Collider& other) {
  if (!isPlayer(other)) return;
  switch (trigerNumber) {
    case 1:
      hide(Buttongo1);
      break;
    case 2:
      hide(Buttongo2);
      break;
    case 3:
      hide(Buttongo3);
      break;
    default:
      break;
  }
}

void Point::UpdateMoney(int money) {
  store().setInt(MONEY_KEY, money);
  // The parameter hides the static member of the same name; without the qualifier this line would
  // assign the parameter to itself.
  Point::money = money;
  runState<BalanceRead>().done = true;  // memory and store agree from here on
}

void Point::AddCoin() { addToBalance(5000); }
void Point::AddCoin2() { addToBalance(4000); }
void Point::AddCoin3() { addToBalance(10000); }
void Point::AddRewardCoin() { addToBalance(5000); }

void Point::ButtonGo1() { show(pointGroup1); }
void Point::ButtonGo2() { show(pointGroup2); }
void Point::ButtonGo3() { show(pointGroup3); }

void Point::addToBalance(int amount) {
  // A payout may arrive before any Point of this run has loaded the balance; adding to whatever
  // `money` holds would overwrite the saved one.
  if (!runState<BalanceRead>().done) loadBalance();
  UpdateMoney(saturatingAdd(money, amount));
}

// Looks at the tags of the collider's own object and not at its parents, so a collider on a child
// part needs one of the two tags itself.
bool Point::isPlayer(const Collider& other) {
  const SceneObject& o = other.object();
  return o.hasTag("Vehicle") || o.hasTag("dambul");
}

void Point::loadBalance() {
  // With nothing saved the balance is 1000, and this read does not write it back. A first AddCoin
  // then saves 6000.
  money = store().getInt(MONEY_KEY, 1000);
  runState<BalanceRead>().done = true;
}

// BalanceRead is left alone, so in a run that has already loaded the balance the next payout would
// add to 0 instead of the saved amount.
void Point::resetClassState() {
  money = 0;
  instance.reset();
}

void Point::reflect(eng::ClassBuilder<Point>& b) {
  b.field("moneyText", &Point::moneyText)
      .field("sound", &Point::sound)
      .field("trigerNumber", &Point::trigerNumber)
      .field("Buttongo1", &Point::Buttongo1)
      .field("Buttongo2", &Point::Buttongo2)
      .field("Buttongo3", &Point::Buttongo3)
      .field("pointGroup1", &Point::pointGroup1)
      .field("pointGroup2", &Point::pointGroup2)
      .field("pointGroup3", &Point::pointGroup3)
      .staticField("money", &Point::money)
      .staticField("instance", &Point::instance)
      .op("AddCoin", &Point::AddCoin)
      .op("AddCoin2", &Point::AddCoin2)
      .op("AddCoin3", &Point::AddCoin3)
      .op("AddRewardCoin", &Point::AddRewardCoin)
      .op("ButtonGo1", &Point::ButtonGo1)
      .op("ButtonGo2", &Point::ButtonGo2)
      .op("ButtonGo3", &Point::ButtonGo3);
}

}  // namespace game
