#include "game/ads/RewardedAdUnit.h"

#include "engine/ui/Controls.h"

namespace game {

RewardedAdUnit::RewardedAdUnit() {
  if (eng::Runtime* rt = eng::Runtime::currentOrNull()) _androidAdUnitId = rt->setting("/ads/rewarded_unit");
  if (_androidAdUnitId.empty()) _androidAdUnitId = "Rewarded_Android";  // the unit the game ships with
}

void RewardedAdUnit::onCreate() { _adUnitId = _androidAdUnitId; }

void RewardedAdUnit::onStart() { LoadAd(); }

void RewardedAdUnit::LoadAd() { debugLog().info("Loading Ad: " + _adUnitId, &object()); }

void RewardedAdUnit::OnRewardedAdUnitLoaded(const std::string& adUnitId) {
  debugLog().info("Ad Loaded: " + adUnitId, &object());
  if (adUnitId == _adUnitId) isLoaded = true;
}

void RewardedAdUnit::onDestroy() {
  // Only listeners added while the game ran; the ones scene data binds stay with the button.
  if (_showAdButton) _showAdButton->removeAllListeners();
}

void RewardedAdUnit::reflect(ClassBuilder<RewardedAdUnit>& b) {
  b.field("_showAdButton", &RewardedAdUnit::_showAdButton);
  b.field("_androidAdUnitId", &RewardedAdUnit::_androidAdUnitId);
  b.state("_adUnitId", &RewardedAdUnit::_adUnitId);
  b.state("isLoaded", &RewardedAdUnit::isLoaded);
  b.op("LoadAd", &RewardedAdUnit::LoadAd);
  b.op("OnRewardedAdUnitLoaded", &RewardedAdUnit::OnRewardedAdUnitLoaded);
}

}  // namespace game
