#pragma once
// The ad facade: the one place every other script asks for ads, and where a watched rewarded video
// is paid. A single instance lives for the whole run; copies brought by later scenes remove
// themselves.
#include "game/Script.h"

namespace game {

// The kinds of reward a finished rewarded video can pay.
enum class RewardState { Coin = 0 };
constexpr int enumCount(RewardState) { return 1; }

class SaveSystem : public Component {
 public:
  static Ref<SaveSystem> instance;  // the live facade; empty until the first one is created

  // What the next finished rewarded video pays. Not reset after a payment.
  game::RewardState RewardState = game::RewardState::Coin;

  // Requests go to the ad controller; with no controller they are dropped and the caller goes on.
  void ShowInterstitialADS();
  void ShowRewardedADS();
  void BannerDestroyADS();
  void InterstitialDestroyADS();  // callers may call it; it has nothing to do
  // Pays the pending reward; the ad controller calls it when a rewarded video finishes.
  void Rewarded_OnUserEarnedReward();

  // Forgets the class-wide instance, as at process start. Tests call it between runtimes.
  static void resetClassState();

  static void reflect(ClassBuilder<SaveSystem>& b);

 protected:
  void onCreate() override;
};

}  // namespace game
