/*
 * Turns button presses into requests to the SaveSystem facade, whose shared instance is looked up
 * afresh at every press.
 */
#include "game/ads/MyAdsCall.h"

#include "game/ads/SaveSystem.h"

namespace game {

// With no facade in this run a press is dropped.

void MyAdsCall::Interestital() {
  if (SaveSystem* ads = SaveSystem::instance.get()) ads->ShowInterstitialADS();
}

void MyAdsCall::AltAdInterestital() {
  if (SaveSystem* ads = SaveSystem::instance.get()) ads->ShowInterstitialADS();
}

void MyAdsCall::ShowRewardedAdCoin() {
  if (SaveSystem* ads = SaveSystem::instance.get()) {
    // Set before the request, because the facade reads this state later, when the reward is
    // earned, to decide what to pay.
    ads->RewardState = RewardState::Coin;
    ads->ShowRewardedADS();
  }
}

void MyAdsCall::reflect(ClassBuilder<MyAdsCall>& b) {
  b.op("Interestital", &MyAdsCall::Interestital);
  b.op("AltAdInterestital", &MyAdsCall::AltAdInterestital);
  b.op("ShowRewardedAdCoin", &MyAdsCall::ShowRewardedAdCoin);
}

}  // namespace game
