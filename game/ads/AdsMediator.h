#pragma once
// The one component that talks to the ad network: it initialises the network, keeps an
// interstitial, a rewarded video and the top banner coming, shows full-screen ads when the facade
// asks, freezes the game (audio and time) while one is on screen, and hands a finished rewarded
// video to the facade, which pays. A single instance lives for the whole run.
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/ads/AdNetwork.h"
#include "game/Script.h"

namespace eng {
class AudioSource;
}

namespace game {

class AdsMediator : public Component {
 public:
  static Ref<AdsMediator> Instance;  // the live controller; empty until the first one is created

  void ShowInterstitialADS();
  void ShowRewardedAds();
  void DestroyBanner();
  void HideBanners();
  void ShowBanner();
  bool CheckReadyToShowRewardedAds();
  bool CheckInit() const;

  void InitMediation();
  void OnInitializationFinished(const eng::AdSender& sender, const eng::SdkInitializedArgs& args);

  // The events this controller listens to, in subscription order (the initialised event first).
  const std::vector<std::string>& subscribedEvents() const { return subscribedEvents_; }
  // How many audio sources the current freeze remembers.
  std::size_t rememberedSources() const { return audioSourceStates.size(); }

  // Forgets the class-wide instance, as at process start. Tests call it between runtimes.
  static void resetClassState();

  static void reflect(ClassBuilder<AdsMediator>& b);

 protected:
  void onCreate() override;
  void onDestroy() override;

 private:
  void PauseGame();
  void UnPauseGame();
  void CallGameRewardSucces();

  void OnInterstitialLoaded(const eng::AdSender& sender, const eng::InterstitialLoadedArgs& args);
  void OnInterstitialFailedToLoad(const eng::AdSender& sender, const eng::AdEventArgs& args);
  void OnInterstitialShown(const eng::AdSender& sender, const eng::AdEventArgs& args);
  void OnInterstitialShowFailed(const eng::AdSender& sender, const eng::AdEventArgs& args);
  void OnInterstitialClosed(const eng::AdSender& sender, const eng::AdEventArgs& args);
  void OnInterstitialClicked(const eng::AdSender& sender, const eng::AdEventArgs& args);
  void OnInterstitialExpired(const eng::AdSender& sender, const eng::AdEventArgs& args);
  void OnRewardedVideoLoaded(const eng::AdSender& sender, const eng::RewardedVideoLoadedArgs& args);
  void OnRewardedVideoFailedToLoad(const eng::AdSender& sender, const eng::AdEventArgs& args);
  void OnRewardedVideoShown(const eng::AdSender& sender, const eng::AdEventArgs& args);
  void OnRewardedVideoShowFailed(const eng::AdSender& sender, const eng::AdEventArgs& args);
  void OnRewardedVideoClosed(const eng::AdSender& sender, const eng::RewardedVideoClosedArgs& args);
  void OnRewardedVideoFinished(const eng::AdSender& sender, const eng::RewardedVideoFinishedArgs& args);
  void OnRewardedVideoClicked(const eng::AdSender& sender, const eng::AdEventArgs& args);
  void OnRewardedVideoExpired(const eng::AdSender& sender, const eng::AdEventArgs& args);
  void OnBannerLoaded(const eng::AdSender& sender, const eng::AdEventArgs& args);
  void OnBannerFailedToLoad(const eng::AdSender& sender, const eng::AdEventArgs& args);
  void OnBannerShown(const eng::AdSender& sender, const eng::AdEventArgs& args);
  void OnBannerShowFailed(const eng::AdSender& sender, const eng::AdEventArgs& args);
  void OnBannerClicked(const eng::AdSender& sender, const eng::AdEventArgs& args);
  void OnBannerExpired(const eng::AdSender& sender, const eng::AdEventArgs& args);

  // Plumbing: the network, and subscriptions that end with this controller.
  eng::AdNetwork& network();
  template <class Args>
  void subscribe(const char* eventName, eng::AdEvent<Args>& event,
                 void (AdsMediator::*handler)(const eng::AdSender&, const Args&));
  void logRewarded(const std::string& text);

  bool initComplete = false;
  bool isPaused = false;
  float originalTimeScale = 1.0f;
  // Whether each source was playing when the freeze began, in the order they were found. The
  // references go empty when a source is destroyed while the ad is on screen.
  std::vector<std::pair<Ref<eng::AudioSource>, bool>> audioSourceStates;

  std::vector<std::string> subscribedEvents_;
  std::vector<std::function<void()>> unsubscribers_;
};

}  // namespace game
