/*
 * Simulates an ad network inside the runtime, with no real ads behind it. Requests change a small
 * state per ad type (wanted, loading, loaded, fills) and beginFrame, run once a frame, completes
 * initialisation and the loads that have fallen due. Full-screen ads on screen form a stack that
 * the viewer's actions pop, while the banner is tracked by two flags of its own. Outcomes reach
 * the game as events posted through the runtime, with a trace record ahead of the handlers. A type
 * is never loaded and loading at once.
 */
#include "engine/ads/AdNetwork.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/Runtime.h"

namespace eng {

namespace {

constexpr int kSingleTypes[] = {ad::kInterstitial, ad::kBanner, ad::kRewardedVideo, ad::kMediumRectangle};

bool validAppKey(const std::string& key) {
  return key.size() == 48 &&
         std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The default also catches masks of several types, so callers must pass a single type to get a
// true name.
const char* family(int adType) {
  switch (adType) {
    case ad::kInterstitial: return "interstitial";
    case ad::kBanner: return "banner";
    case ad::kRewardedVideo: return "rewarded_video";
    default: return "medium_rectangle";
  }
}

}  // namespace

const char* toString(AdOnScreen s) {
  switch (s) {
    case AdOnScreen::Interstitial: return "interstitial";
    case AdOnScreen::RewardedVideo: return "rewarded";
    case AdOnScreen::None: break;
  }
  return "none";
}

AdNetwork::AdNetwork(Runtime& runtime) : rt_(runtime) {}

AdNetwork* AdNetwork::of(Runtime& runtime) { return runtime.subsystem<AdNetwork>(); }

// Only an exact single type has a slot: a combined mask such as banner plus interstitial gives -1,
// which fills and expire use to turn such masks away.
int AdNetwork::slot(int adType) {
  switch (adType) {
    case ad::kInterstitial: return 0;
    case ad::kBanner: return 1;
    case ad::kRewardedVideo: return 2;
    case ad::kMediumRectangle: return 3;
    default: return -1;
  }
}

void AdNetwork::traceRequest(TraceFields fields) { rt_.trace().emit("ad requested", std::move(fields)); }

template <class Args>
void AdNetwork::raise(AdEvent<Args>& event, std::string name, Args args, TraceFields fields) {
  // The posted call owns its name, arguments and fields, but refers to the event itself, so the
  // event must be a member that lives as long as the network.
  rt_.post([this, &event, name = std::move(name), args = std::move(args), fields = std::move(fields)] {
    TraceFields traced = {{"name", name}};
    for (auto it = fields.begin(); it != fields.end(); ++it) traced[it.key()] = it.value();
    rt_.trace().emit("ad event", std::move(traced));
    // Each handler on its own: one that fails does not keep the others from hearing the event.
    event.deliver([this](auto&& call) { rt_.guard(nullptr, "ad event handler", call); }, AdSender{this}, args);
  });
}

// Picks the event without extra arguments by type and word: a banner with "shown" gives
// bannerShown_, traced as "banner_shown". A pair not listed here raises nothing and logs nothing,
// so events with arguments, such as a rewarded video's "closed", must go through the template
// directly.
void AdNetwork::raise(int adType, const char* what) {
  const std::string w = what;
  AdEvent<AdEventArgs>* e = nullptr;
  if (adType == ad::kInterstitial) {
    e = w == "failed_to_load" ? &interstitialFailedToLoad_
        : w == "shown"        ? &interstitialShown_
        : w == "show_failed"  ? &interstitialShowFailed_
        : w == "closed"       ? &interstitialClosed_
        : w == "clicked"      ? &interstitialClicked_
        : w == "expired"      ? &interstitialExpired_
                              : nullptr;
  } else if (adType == ad::kRewardedVideo) {
    e = w == "failed_to_load" ? &rewardedFailedToLoad_
        : w == "shown"        ? &rewardedShown_
        : w == "show_failed"  ? &rewardedShowFailed_
        : w == "clicked"      ? &rewardedClicked_
        : w == "expired"      ? &rewardedExpired_
                              : nullptr;
  } else if (adType == ad::kBanner) {
    e = w == "loaded"         ? &bannerLoaded_
        : w == "failed_to_load" ? &bannerFailedToLoad_
        : w == "shown"        ? &bannerShown_
        : w == "show_failed"  ? &bannerShowFailed_
        : w == "clicked"      ? &bannerClicked_
        : w == "expired"      ? &bannerExpired_
                              : nullptr;
  }
  // The medium rectangle has no events of its own.
  if (!e) return;
  raise(*e, std::string(family(adType)) + "_" + w, AdEventArgs{});
}

// ---------------------------------------------------------------------------------------------
// Requests

void AdNetwork::initialize(const std::string& appKey, int adTypes, AdInitListener* listener) {
  traceRequest({{"op", "initialize"}, {"types", adTypes}});
  // Blocks a repeat while a request is pending or after success. A request that ended in errors
  // leaves both flags false, so the game may initialise again.
  if (initRequested_ || initialized_) {
    rt_.log().warning("Ad network: initialise called again; ignored");
    return;
  }
  initRequested_ = true;
  // Remembered so that the answer comes in a later frame: a request made in frame 10 is answered
  // by beginFrame in frame 11 at the earliest.
  initFrame_ = rt_.time().frameCount();
  initTypes_ = adTypes & ad::kAllTypes;
  initListener_ = listener;
  initErrors_.clear();
  // The key is a secret of the game: the error names the rule, never the value.
  if (!validAppKey(appKey)) initErrors_.push_back("the application key is not 48 lowercase hexadecimal digits");
  if (initTypes_ == 0) initErrors_.push_back(fmt::format("the ad-type mask {} names no ad type", adTypes));
}

void AdNetwork::cache(int adType) {
  traceRequest({{"op", "cache"}, {"type", adType}});
  if (adType & ~ad::kAllTypes) rt_.log().warning(fmt::format("Ad network: unknown ad type in {}", adType));
  for (int t : kSingleTypes) {
    if (!(adType & t)) continue;
    TypeState& s = state(t);
    // Stays set until destroy, even if the load fails, so that setFill, closing or expiry can
    // start another load without a new cache call.
    s.wanted = true;
    if (!s.loaded && !s.loading) startLoad(t);
  }
}

bool AdNetwork::loadedNow(int adType) const {
  for (int t : kSingleTypes)
    if ((adType & t) && state(t).loaded) return true;
  return false;
}

bool AdNetwork::isLoaded(int adType) {
  const bool loaded = loadedNow(adType);
  traceRequest({{"op", "is_loaded"}, {"type", adType}, {"loaded", loaded}});
  return loaded;
}

void AdNetwork::show(int showStyle) {
  traceRequest({{"op", "show"}, {"style", showStyle}});
  switch (showStyle) {
    case ad::kShowInterstitial: showFullScreen(ad::kInterstitial); break;
    case ad::kShowRewardedVideo: showFullScreen(ad::kRewardedVideo); break;
    case ad::kShowBannerTop:
      // The request is remembered, so a banner that loads later shows by itself. A full-screen
      // show without a loaded ad is simply dropped.
      bannerRequested_ = true;
      showBannerIfLoaded();
      break;
    default: rt_.log().warning(fmt::format("Ad network: unknown show style {}", showStyle)); break;
  }
}

void AdNetwork::hide(int adType) {
  traceRequest({{"op", "hide"}, {"type", adType}});
  // Full-screen ads leave only when the viewer closes them.
  if (adType & ad::kBanner) {
    // The loaded flag is left alone, so a later show can bring the same banner back without a new
    // load.
    bannerRequested_ = false;
    bannerOnScreen_ = false;
  }
}

void AdNetwork::destroy(int adType) {
  traceRequest({{"op", "destroy"}, {"type", adType}});
  for (int t : kSingleTypes) {
    if (!(adType & t)) continue;
    TypeState& s = state(t);
    // Clearing loading also cancels a pending load, as beginFrame looks at no due time without it.
    // A full-screen ad already showing stays on the stack, and closing it then starts no new load.
    s.wanted = s.loaded = s.loading = false;
  }
  if (adType & ad::kBanner) {
    bannerRequested_ = false;
    bannerOnScreen_ = false;
  }
}

// ---------------------------------------------------------------------------------------------
// The simulated network

void AdNetwork::setFill(int adTypes, bool fillsNow) {
  for (int t : kSingleTypes) {
    if (!(adTypes & t)) continue;
    TypeState& s = state(t);
    // Turning fill off keeps ads already loaded, but a load under way will fail, because
    // finishLoad reads this flag only when the load ends.
    s.fills = fillsNow;
    if (fillsNow && s.wanted && !s.loaded && !s.loading) startLoad(t);
  }
}

bool AdNetwork::fills(int adType) const { return slot(adType) >= 0 && state(adType).fills; }

void AdNetwork::startLoad(int adType) {
  TypeState& s = state(adType);
  s.loading = true;
  // Timed on the unscaled clock, so the game's time scale does not stretch or stop a load.
  s.due = rt_.time().unscaledTime() + loadDelay_;
  s.order = nextOrder_++;
}

void AdNetwork::finishLoad(int adType) {
  TypeState& s = state(adType);
  s.loading = false;
  // Judged when the load ends, not when it starts: a type cached before initialisation still loads
  // if initialisation has succeeded by then and its mask named the type.
  const bool ok = initialized_ && (initTypes_ & adType) && s.fills;
  if (!ok) {
    raise(adType, "failed_to_load");
    return;
  }
  s.loaded = true;
  if (adType == ad::kInterstitial)
    raise(interstitialLoaded_, "interstitial_loaded", InterstitialLoadedArgs{false}, {{"isPrecache", false}});
  else if (adType == ad::kRewardedVideo)
    raise(rewardedLoaded_, "rewarded_video_loaded", RewardedVideoLoadedArgs{false}, {{"isPrecache", false}});
  else if (adType == ad::kBanner) {
    // Raised before the banner is shown, so "loaded" is posted ahead of "shown".
    raise(ad::kBanner, "loaded");
    if (bannerRequested_) showBannerIfLoaded();
  }
}

void AdNetwork::showFullScreen(int adType) {
  TypeState& s = state(adType);
  // Returns before the failure switch is looked at, so a show with nothing loaded does not use it
  // up.
  if (!s.loaded) return;
  if (failNextShow_) {
    failNextShow_ = false;
    raise(adType, "show_failed");
    return;
  }
  // Showing uses the ad up, whereas a failed show above leaves it loaded for another try. The
  // banner differs: it stays loaded while on screen.
  s.loaded = false;
  screen_.push_back(adType == ad::kInterstitial ? AdOnScreen::Interstitial : AdOnScreen::RewardedVideo);
  raise(adType, "shown");
}

void AdNetwork::showBannerIfLoaded() {
  if (bannerOnScreen_ || !state(ad::kBanner).loaded) return;
  if (failNextShow_) {
    failNextShow_ = false;
    bannerRequested_ = false;  // answered: a later load does not retry it
    raise(ad::kBanner, "show_failed");
    return;
  }
  bannerOnScreen_ = true;
  raise(ad::kBanner, "shown");
}

void AdNetwork::leaveScreen(int adType) {
  TypeState& s = state(adType);
  // The ad was used up on showing, but a cache call made meanwhile may have loaded or started the
  // next one, which must not be started twice.
  if (s.wanted && s.fills && !s.loaded && !s.loading) startLoad(adType);
}

void AdNetwork::beginFrame() {
  // Comes before the loads below, so a load due in this same frame already sees the network
  // initialised.
  if (initRequested_ && rt_.time().frameCount() > initFrame_) {
    initRequested_ = false;
    initialized_ = initErrors_.empty();
    SdkInitializedArgs args{initErrors_};
    // Cleared as it is taken, so the listener hears once per request, with errors or without. It
    // is a bare pointer and must outlive the posted call.
    AdInitListener* listener = std::exchange(initListener_, nullptr);
    rt_.post([this, listener, args] {
      rt_.trace().emit("ad event", {{"name", "sdk_initialized"}, {"errors", args.errors}});
      if (listener) rt_.guard(nullptr, "ad initialisation listener", [&] { listener->onInitializationFinished(args); });
      sdkInitialized_.deliver([this](auto&& call) { rt_.guard(nullptr, "ad event handler", call); }, AdSender{this},
                              args);
    });
  }

  const double now = rt_.time().unscaledTime();
  std::vector<int> due;
  for (int t : kSingleTypes)
    if (state(t).loading && state(t).due <= now + 1e-9) due.push_back(t);
  // Loads finish by due time and, when equal, by starting order: two started in one frame with the
  // same delay share a due time, so the one cached first reports first. The small tolerance above
  // absorbs rounding in the clock.
  std::sort(due.begin(), due.end(), [this](int a, int b) {
    const TypeState &x = state(a), &y = state(b);
    return x.due != y.due ? x.due < y.due : x.order < y.order;
  });
  for (int t : due) finishLoad(t);
}

// ---------------------------------------------------------------------------------------------
// The viewer

std::string AdNetwork::closeAd() {
  if (screen_.empty()) return "no ad on screen to close";
  const AdOnScreen top = screen_.back();
  screen_.pop_back();
  if (top == AdOnScreen::Interstitial) {
    raise(ad::kInterstitial, "closed");
    leaveScreen(ad::kInterstitial);
  } else {
    raise(rewardedClosed_, "rewarded_video_closed", RewardedVideoClosedArgs{false}, {{"finished", false}});
    leaveScreen(ad::kRewardedVideo);
  }
  return {};
}

std::string AdNetwork::watchToEnd(double amount, const std::string& currency, bool closedFirst) {
  if (screen_.empty()) return "no ad on screen to watch";
  if (screen_.back() != AdOnScreen::RewardedVideo)
    return "the ad on screen is an interstitial; only a rewarded video can be watched to the end";
  screen_.pop_back();
  auto finished = [&] {
    raise(rewardedFinished_, "rewarded_video_finished", RewardedVideoFinishedArgs{amount, currency},
          {{"amount", amount}, {"currency", currency}});
  };
  auto closed = [&] {
    raise(rewardedClosed_, "rewarded_video_closed", RewardedVideoClosedArgs{true}, {{"finished", true}});
  };
  // Lets a run try both orders, since a game may grant its reward on either event; the closed
  // event says finished = true either way.
  if (closedFirst) {
    closed();
    finished();
  } else {
    finished();
    closed();
  }
  leaveScreen(ad::kRewardedVideo);
  return {};
}

std::string AdNetwork::click(int adType) {
  if (adType == ad::kBanner) {
    if (!bannerOnScreen_) return "no banner on screen to click";
  } else if (adType == ad::kInterstitial || adType == ad::kRewardedVideo) {
    const AdOnScreen kind = adType == ad::kInterstitial ? AdOnScreen::Interstitial : AdOnScreen::RewardedVideo;
    // Searches the whole stack, so an ad lying under another one still counts as on screen.
    if (std::find(screen_.begin(), screen_.end(), kind) == screen_.end())
      return std::string("no ") + toString(kind) + " on screen to click";
  } else {
    return "only an interstitial, a rewarded video or a banner can be clicked";
  }
  raise(adType, "clicked");
  return {};
}

std::string AdNetwork::expire(int adType) {
  if (slot(adType) < 0) return "not a single ad type";
  TypeState& s = state(adType);
  if (!s.loaded) return std::string("no ") + family(adType) + " loaded to expire";
  s.loaded = false;
  if (adType == ad::kBanner) bannerOnScreen_ = false;  // still requested: the next banner shows again
  raise(adType, "expired");
  // With fill off nothing starts here; the type stays wanted, so setFill starts the load once fill
  // returns.
  if (s.wanted && s.fills) startLoad(adType);
  return {};
}

}  // namespace eng
