#pragma once
// The ad network as the game sees it: initialise, cache, is-loaded, show, hide and destroy, and the
// events that report what happened. No network is reached; a simulated one decides fills, and the
// viewer's actions (close, watch to the end, click) come from scenario steps or, later, the window
// client's buttons.
//
// Events are never delivered inside the request that caused them: each one is queued on the
// runtime's main-thread work queue and handed to its subscribers at the next frame's queue point,
// in the order the network raised them.
//
// How the simulated network behaves:
// - initialise completes one frame later; a key that is not 48 lowercase hex digits fails, with the
//   reason in the initialised event's error list (the key itself is never logged or traced);
// - a cached type loads after loadDelay() seconds of unscaled time and reports loaded, or failed to
//   load when the type is set to no-fill, the network is not initialised or the type was not in the
//   initialisation mask;
// - a shown interstitial or rewarded video is taken from the loaded ones and stays on screen until
//   the viewer closes it; then the network caches that type again by itself (only for a type the
//   game cached and that fills);
// - a type switched back to fill that the game cached and that holds no ad starts loading again;
// - showing an interstitial or a rewarded video with none loaded reports nothing; a banner request
//   waits for its banner: it appears (shown event) as soon as one is loaded;
// - a show failure (failNextShow) keeps the ad loaded;
// - several full-screen ads can be on screen at once; the newest is on top and closes first.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Subsystem.h"
#include "engine/core/Trace.h"

namespace eng {

class Runtime;
class AdNetwork;

namespace ad {
// Ad types (initialise, cache, is-loaded, hide, destroy). Types combine as a mask.
inline constexpr int kInterstitial = 1;
inline constexpr int kBanner = 2;
inline constexpr int kRewardedVideo = 4;
inline constexpr int kMediumRectangle = 8;
inline constexpr int kAllTypes = 15;
// Show styles (show only).
inline constexpr int kShowInterstitial = 1;
inline constexpr int kShowBannerTop = 4;
inline constexpr int kShowRewardedVideo = 32;
}  // namespace ad

struct AdSender {
  AdNetwork* network = nullptr;
};

// Event argument records.
struct AdEventArgs {};
struct SdkInitializedArgs {
  std::vector<std::string> errors;
};
struct InterstitialLoadedArgs {
  bool isPrecache = false;
};
struct RewardedVideoLoadedArgs {
  bool isPrecache = false;
};
struct RewardedVideoClosedArgs {
  bool finished = false;
};
struct RewardedVideoFinishedArgs {
  double amount = 0.0;
  std::string currency;
};

using AdToken = std::uint64_t;

// One event's subscribers. Tokens are unique across all events, so a token given to the wrong
// event removes nothing. A handler may subscribe and unsubscribe while an event is delivered:
// unsubscribed handlers are not called afterwards, new ones first hear the next event.
template <class Args>
class AdEvent {
 public:
  using Handler = std::function<void(const AdSender&, const Args&)>;

  AdToken subscribe(Handler handler) {
    const AdToken t = nextToken().fetch_add(1);
    handlers_.emplace_back(t, std::move(handler));
    return t;
  }
  bool unsubscribe(AdToken token) {
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it)
      if (it->first == token) {
        handlers_.erase(it);
        return true;
      }
    return false;
  }
  std::size_t subscribers() const { return handlers_.size(); }

  // Calls each handler through `wrap`, which receives it as a no-argument callable.
  template <class Wrap>
  void deliver(Wrap&& wrap, const AdSender& sender, const Args& args) {
    std::vector<AdToken> tokens;
    tokens.reserve(handlers_.size());
    for (const auto& h : handlers_) tokens.push_back(h.first);
    for (AdToken t : tokens) {
      Handler fn;
      for (const auto& h : handlers_)
        if (h.first == t) fn = h.second;
      if (fn) wrap([&] { fn(sender, args); });  // a copy: the handler may unsubscribe itself
    }
  }

 private:
  static std::atomic<AdToken>& nextToken() {
    static std::atomic<AdToken> next{1};
    return next;
  }
  std::vector<std::pair<AdToken, Handler>> handlers_;
};

// Told once when initialisation completes, before the initialised event's subscribers. It must
// stay alive until then.
class AdInitListener {
 public:
  virtual ~AdInitListener() = default;
  virtual void onInitializationFinished(const SdkInitializedArgs& args) = 0;
};

enum class AdOnScreen { None, Interstitial, RewardedVideo };
const char* toString(AdOnScreen s);

class AdNetwork final : public Subsystem {
 public:
  explicit AdNetwork(Runtime& runtime);
  static AdNetwork* of(Runtime& runtime);

  // The game's requests. Each is traced as "ad requested".
  void initialize(const std::string& appKey, int adTypes, AdInitListener* listener = nullptr);
  void cache(int adType);
  bool isLoaded(int adType);
  void show(int showStyle);
  void hide(int adType);
  void destroy(int adType);

  // Events.
  AdEvent<SdkInitializedArgs>& onSdkInitialized() { return sdkInitialized_; }
  AdEvent<InterstitialLoadedArgs>& onInterstitialLoaded() { return interstitialLoaded_; }
  AdEvent<AdEventArgs>& onInterstitialFailedToLoad() { return interstitialFailedToLoad_; }
  AdEvent<AdEventArgs>& onInterstitialShown() { return interstitialShown_; }
  AdEvent<AdEventArgs>& onInterstitialShowFailed() { return interstitialShowFailed_; }
  AdEvent<AdEventArgs>& onInterstitialClosed() { return interstitialClosed_; }
  AdEvent<AdEventArgs>& onInterstitialClicked() { return interstitialClicked_; }
  AdEvent<AdEventArgs>& onInterstitialExpired() { return interstitialExpired_; }
  AdEvent<RewardedVideoLoadedArgs>& onRewardedVideoLoaded() { return rewardedLoaded_; }
  AdEvent<AdEventArgs>& onRewardedVideoFailedToLoad() { return rewardedFailedToLoad_; }
  AdEvent<AdEventArgs>& onRewardedVideoShown() { return rewardedShown_; }
  AdEvent<AdEventArgs>& onRewardedVideoShowFailed() { return rewardedShowFailed_; }
  AdEvent<RewardedVideoClosedArgs>& onRewardedVideoClosed() { return rewardedClosed_; }
  AdEvent<RewardedVideoFinishedArgs>& onRewardedVideoFinished() { return rewardedFinished_; }
  AdEvent<AdEventArgs>& onRewardedVideoClicked() { return rewardedClicked_; }
  AdEvent<AdEventArgs>& onRewardedVideoExpired() { return rewardedExpired_; }
  AdEvent<AdEventArgs>& onBannerLoaded() { return bannerLoaded_; }
  AdEvent<AdEventArgs>& onBannerFailedToLoad() { return bannerFailedToLoad_; }
  AdEvent<AdEventArgs>& onBannerShown() { return bannerShown_; }
  AdEvent<AdEventArgs>& onBannerShowFailed() { return bannerShowFailed_; }
  AdEvent<AdEventArgs>& onBannerClicked() { return bannerClicked_; }
  AdEvent<AdEventArgs>& onBannerExpired() { return bannerExpired_; }

  // What is on screen: the top full-screen ad, and whether the banner shows.
  AdOnScreen onScreen() const { return screen_.empty() ? AdOnScreen::None : screen_.back(); }
  std::size_t fullScreenCount() const { return screen_.size(); }
  // The ad in front is a rewarded video (it can be watched to the end), not an interstitial.
  bool rewardedInFront() const { return !screen_.empty() && screen_.back() == AdOnScreen::RewardedVideo; }
  bool bannerShown() const { return bannerOnScreen_; }
  bool initialized() const { return initialized_; }
  // isLoaded without the request's trace line, for checks that are not the game's.
  bool loadedNow(int adType) const;

  // The simulated network. Types may be a mask.
  void setFill(int adTypes, bool fills);
  bool fills(int adType) const;
  void setLoadDelay(double seconds) { loadDelay_ = seconds < 0 ? 0 : seconds; }
  double loadDelay() const { return loadDelay_; }
  // The next show that has an ad to show reports show failed instead.
  void failNextShow() { failNextShow_ = true; }

  // The viewer. Each returns "" when done, otherwise why it could not be done.
  std::string closeAd();  // a rewarded video closed early: closed with finished = false
  std::string watchToEnd(double amount = 5.0, const std::string& currency = "coins", bool closedFirst = false);
  std::string click(int adType);   // the ad of that type on screen, or the shown banner
  std::string expire(int adType);  // a loaded ad of that type runs out

  void beginFrame() override;

 private:
  struct TypeState {
    bool fills = true;
    bool wanted = false;   // the game cached it: the network keeps one ready from then on
    bool loaded = false;
    bool loading = false;
    double due = 0.0;      // unscaled time the load ends
    std::uint64_t order = 0;
  };
  static int slot(int adType);  // 0..3 for a single type, -1 otherwise
  TypeState& state(int adType) { return types_[std::size_t(slot(adType))]; }
  const TypeState& state(int adType) const { return types_[std::size_t(slot(adType))]; }
  void startLoad(int adType);
  void finishLoad(int adType);
  void showFullScreen(int adType);
  void showBannerIfLoaded();
  void leaveScreen(int adType);
  void traceRequest(TraceFields fields);
  template <class Args>
  void raise(AdEvent<Args>& event, std::string name, Args args, TraceFields fields = TraceFields::object());
  // An event without fields of the type's family: "failed_to_load", "shown", "show_failed", ...
  void raise(int adType, const char* what);

  Runtime& rt_;
  TypeState types_[4];
  std::uint64_t nextOrder_ = 0;
  bool initialized_ = false;
  bool initRequested_ = false;
  std::uint64_t initFrame_ = 0;
  int initTypes_ = 0;
  std::vector<std::string> initErrors_;
  AdInitListener* initListener_ = nullptr;
  double loadDelay_ = 0.5;
  bool failNextShow_ = false;
  bool bannerRequested_ = false;
  bool bannerOnScreen_ = false;
  std::vector<AdOnScreen> screen_;

  AdEvent<SdkInitializedArgs> sdkInitialized_;
  AdEvent<InterstitialLoadedArgs> interstitialLoaded_;
  AdEvent<AdEventArgs> interstitialFailedToLoad_, interstitialShown_, interstitialShowFailed_, interstitialClosed_,
      interstitialClicked_, interstitialExpired_;
  AdEvent<RewardedVideoLoadedArgs> rewardedLoaded_;
  AdEvent<AdEventArgs> rewardedFailedToLoad_, rewardedShown_, rewardedShowFailed_, rewardedClicked_, rewardedExpired_;
  AdEvent<RewardedVideoClosedArgs> rewardedClosed_;
  AdEvent<RewardedVideoFinishedArgs> rewardedFinished_;
  AdEvent<AdEventArgs> bannerLoaded_, bannerFailedToLoad_, bannerShown_, bannerShowFailed_, bannerClicked_,
      bannerExpired_;
};

}  // namespace eng
