#include "game/ads/SaveSystem.h"

#include "game/ads/AdsMediator.h"
#include "game/economy/Point.h"

namespace game {

namespace {
// What Point::AddCoin pays, for when no live Point is there to call it on.
constexpr int kCoinReward = 5000;
}  // namespace

Ref<SaveSystem> SaveSystem::instance;

void SaveSystem::resetClassState() { instance.reset(); }

void SaveSystem::onCreate() {
  if (!instance) {
    runtime().keepAcrossLoads(object());
    instance = this;
  } else if (instance != this) {
    destroy(object());
  }
}

// A request made while no controller exists is dropped: the caller's next steps still run.
void SaveSystem::ShowInterstitialADS() {
  if (AdsMediator* ads = AdsMediator::Instance.get()) ads->ShowInterstitialADS();
}

void SaveSystem::ShowRewardedADS() {
  if (AdsMediator* ads = AdsMediator::Instance.get()) ads->ShowRewardedAds();
}

void SaveSystem::BannerDestroyADS() {
  if (AdsMediator* ads = AdsMediator::Instance.get()) ads->DestroyBanner();
}

void SaveSystem::InterstitialDestroyADS() {}

void SaveSystem::Rewarded_OnUserEarnedReward() {
  if (RewardState == game::RewardState::Coin) {
    // The wallet's instance may be a Point that is gone (a collected coin, an earlier scene): the
    // reward still reaches the balance.
    if (Point* wallet = Point::instance.get()) wallet->AddCoin();
    else Point::addToBalance(kCoinReward);
  }
}

void SaveSystem::reflect(ClassBuilder<SaveSystem>& b) {
  b.staticField("instance", &instance);
  b.field("RewardState", &SaveSystem::RewardState);
  b.op("ShowInterstitialADS", &SaveSystem::ShowInterstitialADS);
  b.op("ShowRewardedADS", &SaveSystem::ShowRewardedADS);
  b.op("BannerDestroyADS", &SaveSystem::BannerDestroyADS);
  b.op("InterstitialDestroyADS", &SaveSystem::InterstitialDestroyADS);
  b.op("Rewarded_OnUserEarnedReward", &SaveSystem::Rewarded_OnUserEarnedReward);
}

}  // namespace game
