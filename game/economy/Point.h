#pragma once
// The wallet and the coin points. The balance is class-wide and shared by every scene; each Point in
// a scene is also a trigger volume whose trigerNumber makes it a coin or a "go" spot.
#include "game/Script.h"
#include "game/flow/SaveKeys.h"

namespace eng {
class Text;
class AudioSource;
}  // namespace eng

namespace game {

class Point : public Component {
 public:
  static int money;              // the balance
  static Ref<Point> instance;    // the Point created most recently; the ad facade pays through it

  Ref<eng::Text> moneyText;
  Ref<eng::AudioSource> sound;
  int trigerNumber = 0;
  Ref<SceneObject> Buttongo1;
  Ref<SceneObject> Buttongo2;
  Ref<SceneObject> Buttongo3;
  Ref<SceneObject> pointGroup1;
  Ref<SceneObject> pointGroup2;
  Ref<SceneObject> pointGroup3;

  // Saves the balance, then makes it the class-wide one.
  static void UpdateMoney(int money);

  // The wallet entry points. They use nothing of the instance: any Point pays the same, and
  // addToBalance pays without one.
  void AddCoin();        // +5000; the rewarded-ad payout
  void AddCoin2();       // +4000
  void AddCoin3();       // +10000
  void AddRewardCoin();  // +5000

  void ButtonGo1();
  void ButtonGo2();
  void ButtonGo3();

  // Adds to the balance and saves it. Loads the saved balance first when no Point has loaded it in
  // this run, so an early payout cannot overwrite it; stops at the 32-bit limit instead of wrapping.
  // Callers that hold no live Point (the ad facade when `instance` is gone) pay through this.
  static void addToBalance(int amount);

  // Forgets the class-wide balance and instance, as at process start. Tests call it between runtimes.
  static void resetClassState();

  static void reflect(eng::ClassBuilder<Point>& b);

 protected:
  void onCreate() override;
  void update() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

 private:
  static constexpr const char* MONEY_KEY = keys::PlayerMoney;
  static bool isPlayer(const Collider& other);
  static void loadBalance();

  // What update last showed where, so a frame with the same balance formats nothing.
  const eng::Text* shownOn_ = nullptr;
  int shownMoney_ = 0;
  std::string shown_;
};

}  // namespace game
