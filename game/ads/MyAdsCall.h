#pragma once
// Ad requests for user-interface buttons: scene data binds the buttons to these operations.
#include "game/Script.h"

namespace game {

class MyAdsCall : public Component {
 public:
  void Interestital();
  void AltAdInterestital();  // a second binding point for another button
  void ShowRewardedAdCoin();

  static void reflect(ClassBuilder<MyAdsCall>& b);
};

}  // namespace game
