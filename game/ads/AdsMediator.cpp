/*
 * Ties the ad network to the running game through one component that is kept across scene loads.
 * The first instance subscribes to the network's initialization event and starts the network; that
 * event then requests caching, attaches the remaining handlers and asks for the top banner. Show
 * requests only pass through to the network, and the game reacts later, when events come back. A
 * shown full-screen ad freezes sound and time, a closed one restores them, and a finished rewarded
 * video is passed to SaveSystem. The isPaused flag pairs freeze with restore, so repeated events
 * or a destruction in mid-ad cannot apply either twice.
 */
#include "game/ads/AdsMediator.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "engine/audio/AudioSource.h"
#include "game/ads/SaveSystem.h"

namespace game {

namespace {

// Every rewarded-video line carries this source tag.
constexpr const char* kRewardedTag = "[AdsMediator] ";

const char* flag(bool v) { return v ? "True" : "False"; }

// The shortest text that reads back as the same double: 5 -> "5", 0.1 -> "0.1".
std::string amountText(double v) {
  // The shortest form of a double takes at most 24 characters, so 64 leaves ample room on both
  // paths.
  char buf[64];
#ifdef __EMSCRIPTEN__
  // The browser build's C++ library has no floating-point to_chars: the fewest digits that read back.
  for (int digits = 1; digits <= 17; ++digits) {
    // For 0.25, one digit prints "0.2", which reads back differently, and two digits print "0.25",
    // which ends the loop. Seventeen digits are enough for any finite double, so the last pass
    // leaves a correct text even without the break.
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
#else
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  // to_chars writes no terminating zero, so the length has to come from r.ptr.
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
#endif
}

}  // namespace

Ref<AdsMediator> AdsMediator::Instance;

// The reference is static and so outlasts any one component; once it is empty, the next onCreate
// takes the role of the first instance.
void AdsMediator::resetClassState() { Instance.reset(); }

void AdsMediator::onCreate() {
  if (!Instance) {
    Instance = this;
    // The whole object is kept, so other components on it survive loads too.
    runtime().keepAcrossLoads(object());
    audioSourceStates.clear();
    InitMediation();
  } else if (Instance != this) {
    // Removes the duplicate's entire object, not just this component. It never reached
    // InitMediation, so it has no subscriptions to drop.
    destroy(object());
  }
}

void AdsMediator::onDestroy() {
  // The handlers hold a plain pointer to this component, so they must be detached before it goes;
  // an event raised later would otherwise call into a destroyed object.
  for (auto& unsubscribe : unsubscribers_) unsubscribe();
  unsubscribers_.clear();
  // No closed event can reach a controller that is gone: do not leave the game frozen behind it.
  UnPauseGame();
}

void AdsMediator::InitMediation() {
  // Subscribed before initialize, so that an event raised during that very call is not missed.
  subscribe("sdk initialized", network().onSdkInitialized(), &AdsMediator::OnInitializationFinished);
  // The key is a setting of the game, never written to the log.
  network().initialize(runtime().setting("/ads/app_key"), eng::ad::kAllTypes, nullptr);
}

void AdsMediator::OnInitializationFinished(const eng::AdSender&, const eng::SdkInitializedArgs&) {
  // Errors reported with the event are ignored: caching starts all the same.
  initComplete = true;

  network().cache(eng::ad::kInterstitial);
  network().cache(eng::ad::kRewardedVideo);
  network().cache(eng::ad::kBanner);

  eng::AdNetwork& n = network();
  // The argument type is deduced from both the event and the handler, so pairing a handler with an
  // event of another argument type does not compile.
  subscribe("interstitial loaded", n.onInterstitialLoaded(), &AdsMediator::OnInterstitialLoaded);
  subscribe("interstitial failed to load", n.onInterstitialFailedToLoad(), &AdsMediator::OnInterstitialFailedToLoad);
  subscribe("interstitial shown", n.onInterstitialShown(), &AdsMediator::OnInterstitialShown);
  subscribe("interstitial show failed", n.onInterstitialShowFailed(), &AdsMediator::OnInterstitialShowFailed);
  subscribe("interstitial closed", n.onInterstitialClosed(), &AdsMediator::OnInterstitialClosed);
  subscribe("interstitial clicked", n.onInterstitialClicked(), &AdsMediator::OnInterstitialClicked);
  subscribe("interstitial expired", n.onInterstitialExpired(), &AdsMediator::OnInterstitialExpired);
  subscribe("rewarded video loaded", n.onRewardedVideoLoaded(), &AdsMediator::OnRewardedVideoLoaded);
  subscribe("rewarded video failed to load", n.onRewardedVideoFailedToLoad(), &AdsMediator::OnRewardedVideoFailedToLoad);
  subscribe("rewarded video shown", n.onRewardedVideoShown(), &AdsMediator::OnRewardedVideoShown);
  subscribe("rewarded video show failed", n.onRewardedVideoShowFailed(), &AdsMediator::OnRewardedVideoShowFailed);
  subscribe("rewarded video closed", n.onRewardedVideoClosed(), &AdsMediator::OnRewardedVideoClosed);
  subscribe("rewarded video finished", n.onRewardedVideoFinished(), &AdsMediator::OnRewardedVideoFinished);
  subscribe("rewarded video clicked", n.onRewardedVideoClicked(), &AdsMediator::OnRewardedVideoClicked);
  subscribe("rewarded video expired", n.onRewardedVideoExpired(), &AdsMediator::OnRewardedVideoExpired);
  subscribe("banner loaded", n.onBannerLoaded(), &AdsMediator::OnBannerLoaded);
  subscribe("banner failed to load", n.onBannerFailedToLoad(), &AdsMediator::OnBannerFailedToLoad);
  subscribe("banner shown", n.onBannerShown(), &AdsMediator::OnBannerShown);
  subscribe("banner show failed", n.onBannerShowFailed(), &AdsMediator::OnBannerShowFailed);
  subscribe("banner clicked", n.onBannerClicked(), &AdsMediator::OnBannerClicked);
  subscribe("banner expired", n.onBannerExpired(), &AdsMediator::OnBannerExpired);

  // Comes after the banner handlers are attached, so its shown or failed event is logged. Unlike
  // the full-screen requests, it does not ask isLoaded first.
  network().show(eng::ad::kShowBannerTop);
}

// ---------------------------------------------------------------------------------------------
// Requests from the facade

void AdsMediator::ShowInterstitialADS() {
  // A request made while nothing is loaded is dropped, not queued. The game is not frozen here but
  // in the shown event, so a request that leads to no ad leaves it running.
  if (network().isLoaded(eng::ad::kInterstitial)) network().show(eng::ad::kShowInterstitial);
}

void AdsMediator::ShowRewardedAds() {
  if (network().isLoaded(eng::ad::kRewardedVideo)) network().show(eng::ad::kShowRewardedVideo);
}

void AdsMediator::DestroyBanner() { network().destroy(eng::ad::kBanner); }

void AdsMediator::HideBanners() { network().hide(eng::ad::kBanner); }

void AdsMediator::ShowBanner() { network().show(eng::ad::kShowBannerTop); }

bool AdsMediator::CheckReadyToShowRewardedAds() { return network().isLoaded(eng::ad::kRewardedVideo); }

// Turns true with the initialization event, even if that event reported errors, and is not set
// back here.
bool AdsMediator::CheckInit() const { return initComplete; }

// ---------------------------------------------------------------------------------------------
// Freezing the game while a full-screen ad is on screen

void AdsMediator::PauseGame() {
  // A second freeze would save the time scale 0 as the original and record the paused sources as
  // silent, so the restore would leave the game stopped.
  if (isPaused) return;
  for (eng::AudioSource* source : runtime().componentsOf<eng::AudioSource>()) {
    // Read before pause() below, which would hide whether the source had been playing.
    const bool playing = source->isPlaying();
    // Keeps one entry per source: one already listed has its state overwritten, not added again.
    auto entry = std::find_if(audioSourceStates.begin(), audioSourceStates.end(),
                              [&](const auto& e) { return e.first == source; });
    if (entry != audioSourceStates.end()) entry->second = playing;
    else audioSourceStates.emplace_back(source, playing);
    source->pause();
  }
  // Must be read before the scale is set to 0. A game running at 0.5 stores 0.5 here and gets 0.5
  // back, not 1.
  originalTimeScale = timeScale();
  setTimeScale(0.0f);
  isPaused = true;
}

void AdsMediator::UnPauseGame() {
  // Lets the closed handlers and onDestroy call this freely: with no freeze in force, a stale
  // saved scale is not written over the current one.
  if (!isPaused) return;
  // Only sources that were playing at the freeze resume; those already silent or paused by the
  // game stay so.
  for (const auto& [source, wasPlaying] : audioSourceStates) {
    // A source that went away with its scene while the ad was on screen is skipped.
    if (wasPlaying && source) source->unPause();
  }
  // Overwrites any time scale set while the ad was on screen.
  setTimeScale(originalTimeScale);
  isPaused = false;
  audioSourceStates.clear();
}

void AdsMediator::CallGameRewardSucces() {
  // With no facade in this run the finished video pays nothing.
  if (SaveSystem* facade = SaveSystem::instance.get()) facade->Rewarded_OnUserEarnedReward();
}

// ---------------------------------------------------------------------------------------------
// Network events

void AdsMediator::OnInterstitialLoaded(const eng::AdSender&, const eng::InterstitialLoadedArgs&) {
  debugLog().info("Interstitial loaded", &object());
}
void AdsMediator::OnInterstitialFailedToLoad(const eng::AdSender&, const eng::AdEventArgs&) {
  debugLog().info("Interstitial failed to load", &object());
}
void AdsMediator::OnInterstitialShown(const eng::AdSender&, const eng::AdEventArgs&) {
  debugLog().info("Interstitial shown", &object());
  PauseGame();
}
// Needs no restore, because the freeze starts only with the shown event.
void AdsMediator::OnInterstitialShowFailed(const eng::AdSender&, const eng::AdEventArgs&) {
  debugLog().info("Interstitial show failed", &object());
}
void AdsMediator::OnInterstitialClosed(const eng::AdSender&, const eng::AdEventArgs&) {
  debugLog().info("Interstitial closed", &object());
  UnPauseGame();
}
void AdsMediator::OnInterstitialClicked(const eng::AdSender&, const eng::AdEventArgs&) {
  debugLog().info("Interstitial clicked", &object());
}
void AdsMediator::OnInterstitialExpired(const eng::AdSender&, const eng::AdEventArgs&) {
  debugLog().info("Interstitial expired", &object());
}

void AdsMediator::OnRewardedVideoLoaded(const eng::AdSender&, const eng::RewardedVideoLoadedArgs& args) {
  logRewarded(std::string("[Callback] OnRewardedVideoLoaded(bool isPrecache:") + flag(args.isPrecache) + ")");
}
void AdsMediator::OnRewardedVideoFailedToLoad(const eng::AdSender&, const eng::AdEventArgs&) {
  logRewarded("[Callback] OnRewardedVideoFailedToLoad()");
}
void AdsMediator::OnRewardedVideoShown(const eng::AdSender&, const eng::AdEventArgs&) {
  logRewarded("[Callback] OnRewardedVideoShown()");
  PauseGame();
}
void AdsMediator::OnRewardedVideoShowFailed(const eng::AdSender&, const eng::AdEventArgs&) {
  logRewarded("[Callback] OnRewardedVideoShowFailed()");
}
// The finished flag is only logged. Closing a video early still unfreezes the game, and payment
// depends on the separate finished event.
void AdsMediator::OnRewardedVideoClosed(const eng::AdSender&, const eng::RewardedVideoClosedArgs& args) {
  logRewarded(std::string("[Callback] OnRewardedVideoClosed(bool finished:") + flag(args.finished) + ")");
  UnPauseGame();
}
// Pays without unfreezing, while the closed handler unfreezes without paying, so the two events
// may come in either order. The amount and currency go to the log only; the facade is called
// without them.
void AdsMediator::OnRewardedVideoFinished(const eng::AdSender&, const eng::RewardedVideoFinishedArgs& args) {
  logRewarded("[Callback] OnRewardedVideoFinished(double amount:" + amountText(args.amount) +
              ", string name:" + args.currency + ")");
  CallGameRewardSucces();
}
void AdsMediator::OnRewardedVideoClicked(const eng::AdSender&, const eng::AdEventArgs&) {
  logRewarded("[Callback] OnRewardedVideoClicked()");
}
void AdsMediator::OnRewardedVideoExpired(const eng::AdSender&, const eng::AdEventArgs&) {
  logRewarded("[Callback] OnRewardedVideoExpired()");
}

// Banner events are only logged: a banner does not cover the game, so nothing is frozen for it.
void AdsMediator::OnBannerLoaded(const eng::AdSender&, const eng::AdEventArgs&) {
  debugLog().info("Banner loaded", &object());
}
void AdsMediator::OnBannerFailedToLoad(const eng::AdSender&, const eng::AdEventArgs&) {
  debugLog().info("Banner failed to load", &object());
}
void AdsMediator::OnBannerShown(const eng::AdSender&, const eng::AdEventArgs&) {
  debugLog().info("Banner shown", &object());
}
void AdsMediator::OnBannerShowFailed(const eng::AdSender&, const eng::AdEventArgs&) {
  debugLog().info("Banner show failed", &object());
}
void AdsMediator::OnBannerClicked(const eng::AdSender&, const eng::AdEventArgs&) {
  debugLog().info("Banner clicked", &object());
}
void AdsMediator::OnBannerExpired(const eng::AdSender&, const eng::AdEventArgs&) {
  debugLog().info("Banner expired", &object());
}

// ---------------------------------------------------------------------------------------------
// Plumbing

eng::AdNetwork& AdsMediator::network() {
  // Looked up on each call, and a missing network throws, so callers can use the result without a
  // null check.
  eng::AdNetwork* n = eng::AdNetwork::of(runtime());
  if (!n) throw std::runtime_error("the ad network is not installed");
  return *n;
}

// Attaches a member function to a network event and stores the matching undo step for onDestroy.
// Subscribing to an event directly would leave its handler attached after this component is gone.
template <class Args>
void AdsMediator::subscribe(const char* eventName, eng::AdEvent<Args>& event,
                            void (AdsMediator::*handler)(const eng::AdSender&, const Args&)) {
  const eng::AdToken token =
      event.subscribe([this, handler](const eng::AdSender& sender, const Args& args) { (this->*handler)(sender, args); });
  // The network outlives every component, so the event is still there when this one goes.
  unsubscribers_.push_back([&event, token] { event.unsubscribe(token); });
  subscribedEvents_.push_back(eventName);
}

void AdsMediator::logRewarded(const std::string& text) { debugLog().info(kRewardedTag + text, &object()); }

// The names given here are plain strings, so renaming a C++ member does not change the name it is
// registered under.
void AdsMediator::reflect(ClassBuilder<AdsMediator>& b) {
  b.staticField("Instance", &Instance);
  b.state("initComplete", &AdsMediator::initComplete);
  b.state("isPaused", &AdsMediator::isPaused);
  b.state("originalTimeScale", &AdsMediator::originalTimeScale);
  b.op("ShowInterstitialADS", &AdsMediator::ShowInterstitialADS);
  b.op("ShowRewardedAds", &AdsMediator::ShowRewardedAds);
  b.op("DestroyBanner", &AdsMediator::DestroyBanner);
  b.op("HideBanners", &AdsMediator::HideBanners);
  b.op("ShowBanner", &AdsMediator::ShowBanner);
}

}  // namespace game
