#pragma once
// A placeholder for a rewarded ad unit of a second ad network. It reaches no ad service: it holds
// the unit's identifiers, says when it would load, and records when a service reports its unit
// loaded. Coin rewards go through the facade and the ad controller instead.
#include <string>

#include "game/Script.h"

namespace eng {
class Button;
}

namespace game {

class RewardedAdUnit : public Component {
 public:
  RewardedAdUnit();

  void LoadAd();
  // How an ad service reports a loaded unit.
  void OnRewardedAdUnitLoaded(const std::string& adUnitId);

  bool loaded() const { return isLoaded; }

  static void reflect(ClassBuilder<RewardedAdUnit>& b);

 protected:
  void onCreate() override;
  void onStart() override;
  void onDestroy() override;

 private:
  Ref<eng::Button> _showAdButton;  // may be empty
  std::string _androidAdUnitId;    // a setting of the game unless scene data names another
  std::string _adUnitId;
  bool isLoaded = false;
};

}  // namespace game
