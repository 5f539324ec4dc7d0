// The ad controller, the facade and the reward path, driven through the ad network stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/ads/AdNetwork.h"
#include "engine/audio/AudioSource.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Controls.h"
#include "game/ads/AdsMediator.h"
#include "game/ads/MyAdsCall.h"
#include "game/ads/SaveSystem.h"
#include "game/economy/Point.h"
#include "game/flow/SaveKeys.h"
#include "tests/support/TestRuntime.h"

namespace {

using nlohmann::json;
using game::AdsMediator;
using game::Point;
using game::SaveSystem;

// Put into the settings by AdsGame and later searched for in every log line and trace entry, so
// the text must not occur there by chance.
constexpr const char* kAppKey = "0123456789abcdef0123456789abcdef0123456789abcdef";

// Class-wide state outlives runtimes: forget it before and after each game.
struct ClassState {
  ClassState() { reset(); }
  ~ClassState() { reset(); }
  // The tests read the balance and the two instances through their classes, so a value left by an
  // earlier game would show up in the next one.
  static void reset() {
    AdsMediator::resetClassState();
    SaveSystem::resetClassState();
    Point::resetClassState();
  }
};

// Expects an array of components even for a single one, hence the extra braces at the calls.
json object(const std::string& name, json components) {
  return {{"name", name}, {"components", std::move(components)}};
}
// The clip name has to match the one AdsGame registers with the assets. Looping is off unless
// asked for.
json source(bool playOnEnable, bool loop = false) {
  return {{"type", "AudioSource"}, {"clip", "Song"}, {"loop", loop}, {"playOnEnable", playOnEnable}};
}
// The button's binding targets the object it sits on, so pressing it runs the full way from
// control through MyAdsCall to the facade.
json rewardButton() {
  return {{"name", "Canvas"},
          {"children",
           {object("Reward", {{{"type", "MyAdsCall"}},
                              {{"type", "Button"},
                               {"onClick",
                                {{{"target", "Canvas/Reward"}, {"component", "MyAdsCall"}, {"op", "ShowRewardedAdCoin"}}}}}})}}};
}

// The controller and facade, a wallet, three sound sources and the rewarded-ad button.
json cityScene() {
  // The sources cover the states a freeze must tell apart: Music is playing, Radio starts by
  // itself and is paused by startCity, and Horn is not started. Controller and facade share the
  // object "Ads".
  return {{"objects",
           {object("Ads", {{{"type", "AdsMediator"}}, {{"type", "SaveSystem"}}}), object("Wallet", {{{"type", "Point"}}}),
            object("Music", {source(true, true)}), object("Radio", {source(true)}), object("Horn", {source(false)}),
            rewardButton()}}};
}

// Reads a member through the class's reflection, which lets tests see state without an accessor.
// The name must be a reflected field, because the lookup result is used directly.
json field(const eng::Component& c, const char* name) { return c.classInfo().findField(name)->write(c); }

struct AdsGame {
  // Declared before the runtime, so it is constructed first and destroyed last: the class state is
  // cleared before the game begins and again after it has ended.
  ClassState state;
  testsupport::TestRuntime t;

  AdsGame() {
    // Settings and assets are filled in before any scene is loaded, since the components in the
    // scene depend on them.
    t->settings()["ads"] = {{"app_key", kAppKey}, {"rewarded_unit", "Rewarded_Android"}};
    // The clip is far longer than the game time any test here plays, so a source that stops was
    // stopped by something other than its end.
    t->assets().setData({{"audio", {{"Song", {{"length", 100.0}}}}}});
  }

  // Loads a scene and runs until the network is initialised and every ad has loaded.
  void start(const json& scene = cityScene()) {
    t.load(scene, "City");
    // Initialisation and loading take frames to arrive. Tests that need the state before them load
    // the scene themselves.
    t.run(1.0);
  }
  // The game as it stands before an ad: running at 1.3, its radio paused by the game itself.
  void startCity() {
    start();
    radio().pause();
    // A scale other than 1 tells a true restore from one that simply sets normal speed.
    t->time().setTimeScale(1.3f);
    // Drops the lines from loading, so tests that compare the log see just what follows.
    t->log().clear();
  }

  eng::AdNetwork& net() { return *eng::AdNetwork::of(t.rt()); }
  // Finds the controller by its object's path, so it needs a scene that has one on "Ads".
  AdsMediator& ads() { return t.get<AdsMediator>("Ads"); }
  eng::AudioSource& music() { return t.get<eng::AudioSource>("Music"); }
  eng::AudioSource& radio() { return t.get<eng::AudioSource>("Radio"); }
  eng::AudioSource& horn() { return t.get<eng::AudioSource>("Horn"); }
  std::optional<int> saved() {
    // Keeps "nothing was saved" apart from a saved balance of 0, which the default value alone
    // would hide.
    if (!t->store().hasKey(game::keys::PlayerMoney)) return std::nullopt;
    return t->store().getInt(game::keys::PlayerMoney, 0);
  }
  std::vector<std::string> logTexts() const {
    std::vector<std::string> out;
    // The cast just lets a const method reach the log; the texts are copied out and the runtime is
    // left as it was.
    for (const auto& l : const_cast<testsupport::TestRuntime&>(t)->log().lines()) out.push_back(l.text);
    return out;
  }
  void expectNoErrors() {
    // Warnings and plain lines pass; only the error level fails the test.
    for (const auto& line : t->log().lines()) EXPECT_NE(line.level, eng::LogLevel::Error) << line.text;
  }

  // One action on the game or the network, then a frame so queued events arrive.
  void act(const std::string& a) {
    // Actions are plain strings so that a table can list them. A misspelt one ends in the last
    // branch and fails the test instead of being skipped. The gtest macros are written to be
    // usable as unbraced branches of such a chain.
    if (a == "interstitial") SaveSystem::instance->ShowInterstitialADS();
    else if (a == "press_rewarded") EXPECT_TRUE(t.get<eng::Button>("Canvas/Reward").press());
    else if (a == "close") EXPECT_EQ(net().closeAd(), "");
    else if (a == "watch") EXPECT_EQ(net().watchToEnd(), "");
    else if (a == "watch_closed_first") EXPECT_EQ(net().watchToEnd(5.0, "coins", true), "");
    else if (a == "stray_closes") {
      // Closed events with no ad on screen: the network never raises those itself.
      auto direct = [](auto&& call) { call(); };
      // The helper runs each delivery at once instead of queueing it. The second event claims a
      // finished video, but no finished event goes with it, so the balance must stay as it is.
      net().onInterstitialClosed().deliver(direct, eng::AdSender{&net()}, eng::AdEventArgs{});
      net().onRewardedVideoClosed().deliver(direct, eng::AdSender{&net()}, eng::RewardedVideoClosedArgs{true});
    } else if (a == "no_rewarded") {
      // Filling is switched off before the ad expires; in the other order a replacement could be
      // loaded and the press would find an ad after all.
      net().setFill(eng::ad::kRewardedVideo, false);
      EXPECT_EQ(net().expire(eng::ad::kRewardedVideo), "");
    } else if (a == "reload") t.run(1.0);
    else if (a == "game_sets_0") t->time().setTimeScale(0.0f);
    else if (a == "game_sets_0.4") t->time().setTimeScale(0.4f);
    else if (a == "game_sets_2") t->time().setTimeScale(2.0f);
    else if (a == "new_source") {
      // Made while the ad is on screen, then paused by the game itself.
      auto& s = t->createObject("Jingle").addComponent<eng::AudioSource>();
      // This source is not among those remembered when the ad appeared, so closing the ad must
      // leave it paused.
      s.setClip(t->assets().get<eng::AudioClip>("Song"));
      s.play();
      s.pause();
    } else if (a == "drop_music") t->destroy(music().object());
    else if (a == "drop_wallet") t->destroy(t.obj("Wallet"));
    else ADD_FAILURE() << "unknown action " << a;
    // Runs after every action, including those that change the game directly, so a sequence
    // advances one frame per step, plus the second that "reload" takes.
    t.frames(1);
  }
};

// One row of the table: the actions to run on a game from startCity, and the state expected once
// they are done.
struct Sequence {
  const char* name;
  std::vector<std::string> actions;
  float timeScale;
  std::optional<bool> musicPlaying;  // nullopt: the source is gone
  int money;
  std::optional<int> saved;          // nullopt: nothing saved
};

// After every sequence the radio (paused by the game) is still paused and the horn (never played)
// still silent: the freeze gives back only what it took.
TEST(Ads, EventSequencesLeaveTimeAudioAndBalanceRight) {
  // The balance starts at 1000 and a finished video adds 5000, so two videos give 11000. Cases
  // without a payout expect nothing saved, because the starting balance alone is not written. In
  // "two shown, one closed" the game sets 2 between the ads: a second shown event that recorded
  // the scale anew would bring back 2 instead of 1.3. In "closed without shown" 0.4 must survive,
  // as there is no freeze to undo.
  const std::vector<Sequence> cases = {
      {"interstitial shown, closed", {"interstitial", "close"}, 1.3f, true, 1000, std::nullopt},
      {"rewarded finished, then closed", {"press_rewarded", "watch"}, 1.3f, true, 6000, 6000},
      {"rewarded closed, then finished", {"press_rewarded", "watch_closed_first"}, 1.3f, true, 6000, 6000},
      {"rewarded closed early", {"press_rewarded", "close"}, 1.3f, true, 1000, std::nullopt},
      {"two shown, one closed", {"interstitial", "game_sets_2", "press_rewarded", "close"}, 1.3f, true, 1000, std::nullopt},
      {"two shown, two closed", {"interstitial", "press_rewarded", "close", "close"}, 1.3f, true, 1000, std::nullopt},
      {"closed without shown", {"game_sets_0.4", "stray_closes"}, 0.4f, true, 1000, std::nullopt},
      {"show with nothing loaded", {"no_rewarded", "press_rewarded"}, 1.3f, true, 1000, std::nullopt},
      {"game had set 0 before the ad", {"game_sets_0", "interstitial", "close"}, 0.0f, true, 1000, std::nullopt},
      {"game changed the scale during the ad", {"interstitial", "game_sets_2", "close"}, 1.3f, true, 1000, std::nullopt},
      {"source made during the ad", {"interstitial", "new_source", "close"}, 1.3f, true, 1000, std::nullopt},
      {"source gone during the ad", {"interstitial", "drop_music", "close"}, 1.3f, std::nullopt, 1000, std::nullopt},
      {"two finished videos", {"press_rewarded", "watch", "reload", "press_rewarded", "watch"}, 1.3f, true, 11000, 11000},
      {"wallet gone before the payout", {"drop_wallet", "press_rewarded", "watch"}, 1.3f, true, 6000, 6000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new game for each case, which also resets the class state and puts the balance back to
    // 1000.
    AdsGame g;
    g.startCity();
    for (const auto& a : c.actions) g.act(a);

    EXPECT_FLOAT_EQ(g.t->time().timeScale(), c.timeScale);
    // The bookkeeping of the freeze must be empty again, even when a remembered source was
    // destroyed during the ad.
    EXPECT_EQ(field(g.ads(), "isPaused"), false);
    EXPECT_EQ(g.ads().rememberedSources(), 0u);
    // An empty value means the object must be gone, and then music() has nothing to find, so the
    // path is checked instead.
    if (c.musicPlaying) {
      EXPECT_EQ(g.music().isPlaying(), *c.musicPlaying);
    } else {
      EXPECT_EQ(g.t->findPath("Music"), nullptr);
    }
    EXPECT_TRUE(g.radio().isPaused());
    EXPECT_FALSE(g.horn().isPlaying());
    // Present only in the case that creates a source during the ad.
    if (auto* jingle = g.t->findPath("Jingle")) {
      EXPECT_TRUE(jingle->getComponent<eng::AudioSource>()->isPaused());
    }
    EXPECT_EQ(Point::money, c.money);
    // The saved balance is checked apart from the one in memory, since a payout has to reach both.
    EXPECT_EQ(g.saved(), c.saved);
    // Holds for every row, whether or not a reward was paid.
    EXPECT_EQ(SaveSystem::instance->RewardState, game::RewardState::Coin);
    g.expectNoErrors();
  }
}

TEST(Ads, FreezeBeginsWithTheShownEventAndResumesWhereItStopped) {
  AdsGame g;
  g.startCity();
  // Gives the music some playing time, so that starting over after the ad would be noticed.
  g.t.run(0.5);
  const double musicAt = g.music().time();

  SaveSystem::instance->ShowInterstitialADS();
  // The request alone changes nothing: the shown event comes through the queue.
  EXPECT_FLOAT_EQ(g.t->time().timeScale(), 1.3f);
  EXPECT_TRUE(g.music().isPlaying());

  // This frame delivers the shown event, and the freeze starts with it.
  g.t.frames(1);
  EXPECT_EQ(g.net().onScreen(), eng::AdOnScreen::Interstitial);
  EXPECT_FLOAT_EQ(g.t->time().timeScale(), 0.0f);
  EXPECT_EQ(field(g.ads(), "isPaused"), true);
  EXPECT_FLOAT_EQ(field(g.ads(), "originalTimeScale").get<float>(), 1.3f);
  // All three sources are remembered, including the paused radio and the silent horn. Resuming
  // everything on the list would therefore be wrong: each one has to go back to the state it was
  // in.
  EXPECT_EQ(g.ads().rememberedSources(), 3u);
  EXPECT_TRUE(g.music().isPaused());
  EXPECT_TRUE(g.radio().isPaused());
  EXPECT_FALSE(g.horn().isPlaying());
  const double frozenAt = g.music().time();
  // Not an exact comparison, because the music may still move on in the frame that brings the
  // event.
  EXPECT_GE(frozenAt, musicAt);

  g.t.run(2.0);
  // Two seconds of frames leave the position untouched, so the comparison after closing measures
  // the resume alone.
  EXPECT_DOUBLE_EQ(g.music().time(), frozenAt);
  g.act("close");
  EXPECT_TRUE(g.music().isPlaying());
  // The close arrives within the frame that act runs, and that frame adds no playing time yet; the
  // next one does.
  EXPECT_DOUBLE_EQ(g.music().time(), frozenAt);
  g.t.frames(1);
  EXPECT_GT(g.music().time(), frozenAt);
}

TEST(Ads, InitialisationSubscribesCachesInOrderAndShowsTheTopBanner) {
  AdsGame g;
  // Loads without running any frames, to see the controller before the network has answered.
  g.t.load(cityScene(), "City");
  auto& ads = g.ads();
  EXPECT_FALSE(ads.CheckInit());
  // At first it listens for just the initialisation; the other events are subscribed to once that
  // has arrived.
  EXPECT_EQ(ads.subscribedEvents(), std::vector<std::string>{"sdk initialized"});
  EXPECT_EQ(g.net().onSdkInitialized().subscribers(), 1u);
  EXPECT_EQ(g.net().onInterstitialShown().subscribers(), 0u);

  g.t.run(1.0);
  EXPECT_TRUE(ads.CheckInit());
  // The order of subscription is compared too, so moving a subscribe call in the controller means
  // changing this list.
  const std::vector<std::string> expected = {
      "sdk initialized",           "interstitial loaded",       "interstitial failed to load",
      "interstitial shown",        "interstitial show failed",  "interstitial closed",
      "interstitial clicked",      "interstitial expired",      "rewarded video loaded",
      "rewarded video failed to load", "rewarded video shown",  "rewarded video show failed",
      "rewarded video closed",     "rewarded video finished",   "rewarded video clicked",
      "rewarded video expired",    "banner loaded",             "banner failed to load",
      "banner shown",              "banner show failed",        "banner clicked",
      "banner expired"};
  EXPECT_EQ(ads.subscribedEvents(), expected);
  auto& n = g.net();
  // Samples events from each group; a count of 2 would make one event run its handler twice.
  for (std::size_t count : {n.onInterstitialLoaded().subscribers(), n.onInterstitialExpired().subscribers(),
                            n.onRewardedVideoFinished().subscribers(), n.onRewardedVideoClosed().subscribers(),
                            n.onBannerExpired().subscribers()})
    EXPECT_EQ(count, 1u);

  // What the controller asked of the network, in order.
  std::vector<json> requests;
  for (const auto& e : g.t->trace().recorded())
    if (e.value("event", "") == "ad requested") {
      // The round trip through text yields a separate json value, so the fields can be erased
      // without touching the recorded entry.
      json r = json::parse(e.dump());
      r.erase("event");
      // Frame and time depend on when the request happened, not on what was asked, so they are
      // left out of the comparison.
      r.erase("frame");
      r.erase("time");
      requests.push_back(r);
    }
  // One initialisation, then the cache requests in the order 1, 4, 2, and the show request after
  // all of them. An extra request, such as caching a type twice, fails the test as well.
  const std::vector<json> wanted = {{{"op", "initialize"}, {"types", 15}}, {{"op", "cache"}, {"type", 1}},
                                    {{"op", "cache"}, {"type", 4}},        {{"op", "cache"}, {"type", 2}},
                                    {{"op", "show"}, {"style", 4}}};
  EXPECT_EQ(requests, wanted);
  EXPECT_TRUE(n.bannerShown());
  EXPECT_TRUE(ads.CheckReadyToShowRewardedAds());
  // Compares the complete log since loading, so a further line from any handler would be noticed.
  EXPECT_EQ(g.logTexts(),
            (std::vector<std::string>{"Interstitial loaded", "[AdsMediator] [Callback] OnRewardedVideoLoaded(bool isPrecache:False)",
                                      "Banner loaded", "Banner shown"}));
}

TEST(Ads, EveryHandlerLogsItsLine) {
  AdsGame g;
  g.startCity();
  auto& n = g.net();
  const eng::AdSender sender{&n};
  // Calls the subscribers straight away, which lets the events be raised without an ad on screen
  // or a frame in between.
  auto direct = [](auto&& call) { call(); };
  const eng::AdEventArgs none;
  n.onInterstitialLoaded().deliver(direct, sender, eng::InterstitialLoadedArgs{true});
  n.onInterstitialFailedToLoad().deliver(direct, sender, none);
  // Shown handlers freeze the game, so a closed event has to follow for each kind of ad, or the
  // scale at the end would be 0.
  n.onInterstitialShown().deliver(direct, sender, none);
  n.onInterstitialShowFailed().deliver(direct, sender, none);
  n.onInterstitialClosed().deliver(direct, sender, none);
  n.onInterstitialClicked().deliver(direct, sender, none);
  n.onInterstitialExpired().deliver(direct, sender, none);
  // Sent with both values because the flag is printed as True or False, with a capital letter.
  n.onRewardedVideoLoaded().deliver(direct, sender, eng::RewardedVideoLoadedArgs{true});
  n.onRewardedVideoLoaded().deliver(direct, sender, eng::RewardedVideoLoadedArgs{false});
  n.onRewardedVideoFailedToLoad().deliver(direct, sender, none);
  n.onRewardedVideoShown().deliver(direct, sender, none);
  n.onRewardedVideoShowFailed().deliver(direct, sender, none);
  n.onRewardedVideoClosed().deliver(direct, sender, eng::RewardedVideoClosedArgs{false});
  n.onRewardedVideoClosed().deliver(direct, sender, eng::RewardedVideoClosedArgs{true});
  // The amounts cover the number format: 5.0 is printed as 5, 0.1 without rounding noise, 1e21 as
  // 1e+21 and -3.0 as -3.
  for (double amount : {5.0, 0.1, 2.5, 1e21, -3.0})
    n.onRewardedVideoFinished().deliver(direct, sender, eng::RewardedVideoFinishedArgs{amount, "Gold Coins"});
  n.onRewardedVideoClicked().deliver(direct, sender, none);
  n.onRewardedVideoExpired().deliver(direct, sender, none);
  n.onBannerLoaded().deliver(direct, sender, none);
  n.onBannerFailedToLoad().deliver(direct, sender, none);
  n.onBannerShown().deliver(direct, sender, none);
  n.onBannerShowFailed().deliver(direct, sender, none);
  n.onBannerClicked().deliver(direct, sender, none);
  n.onBannerExpired().deliver(direct, sender, none);

  const std::string tag = "[AdsMediator] ";
  const std::vector<std::string> expected = {
      "Interstitial loaded",
      "Interstitial failed to load",
      "Interstitial shown",
      "Interstitial show failed",
      "Interstitial closed",
      "Interstitial clicked",
      "Interstitial expired",
      tag + "[Callback] OnRewardedVideoLoaded(bool isPrecache:True)",
      tag + "[Callback] OnRewardedVideoLoaded(bool isPrecache:False)",
      tag + "[Callback] OnRewardedVideoFailedToLoad()",
      tag + "[Callback] OnRewardedVideoShown()",
      tag + "[Callback] OnRewardedVideoShowFailed()",
      tag + "[Callback] OnRewardedVideoClosed(bool finished:False)",
      tag + "[Callback] OnRewardedVideoClosed(bool finished:True)",
      tag + "[Callback] OnRewardedVideoFinished(double amount:5, string name:Gold Coins)",
      tag + "[Callback] OnRewardedVideoFinished(double amount:0.1, string name:Gold Coins)",
      tag + "[Callback] OnRewardedVideoFinished(double amount:2.5, string name:Gold Coins)",
      tag + "[Callback] OnRewardedVideoFinished(double amount:1e+21, string name:Gold Coins)",
      tag + "[Callback] OnRewardedVideoFinished(double amount:-3, string name:Gold Coins)",
      tag + "[Callback] OnRewardedVideoClicked()",
      tag + "[Callback] OnRewardedVideoExpired()",
      "Banner loaded",
      "Banner failed to load",
      "Banner shown",
      "Banner show failed",
      "Banner clicked",
      "Banner expired",
  };
  EXPECT_EQ(g.logTexts(), expected);
  // Each finished event paid once, whatever amount it reported.
  EXPECT_EQ(Point::money, 1000 + 5 * 5000);
  // Two freezes were begun and undone, and the third closed event for the rewarded video found
  // nothing to undo, so the scale is the one startCity set.
  EXPECT_FLOAT_EQ(g.t->time().timeScale(), 1.3f);
}

TEST(Ads, TheApplicationKeyComesFromTheSettingsAndStaysOutOfLogAndTrace) {
  AdsGame g;
  g.startCity();
  g.act("press_rewarded");
  // Watching a full video makes the controller, the network and the payout all write their lines
  // before the search starts.
  g.act("watch");
  EXPECT_TRUE(g.net().initialized());  // a key the network rejects would fail initialisation
  for (const auto& l : g.t->log().lines()) EXPECT_EQ(l.text.find(kAppKey), std::string::npos) << l.text;
  // Searches the entry as text, so the key would be found in any field, however deeply nested.
  for (const auto& e : g.t->trace().recorded()) EXPECT_EQ(e.dump().find(kAppKey), std::string::npos);
}

TEST(Ads, ControllerAndFacadeOutliveSceneChangesAndCopiesRemoveThemselves) {
  AdsGame g;
  g.start();
  AdsMediator* first = AdsMediator::Instance.get();
  SaveSystem* facade = SaveSystem::instance.get();
  // Without these checks a missing instance would compare equal to another missing one further
  // down, and the test would pass for nothing.
  ASSERT_NE(first, nullptr);
  ASSERT_NE(facade, nullptr);

  // The next scene brings its own copies, each on its own object.
  g.t.load({{"objects",
             {object("Ads2", {{{"type", "AdsMediator"}}}), object("Facade2", {{{"type", "SaveSystem"}}}),
              object("Wallet", {{{"type", "Point"}}})}}},
           "Menu");
  // The copies need frames to remove themselves, so the paths are looked up afterwards.
  g.t.frames(2);
  EXPECT_EQ(g.t->findPath("Ads2"), nullptr);
  EXPECT_EQ(g.t->findPath("Facade2"), nullptr);
  EXPECT_EQ(AdsMediator::Instance.get(), first);
  EXPECT_EQ(SaveSystem::instance.get(), facade);
  ASSERT_NE(g.t->findPath("Ads"), nullptr);
  // The surviving object has moved to the kept scene, which is why loading "Menu" did not take it
  // along.
  EXPECT_TRUE(g.t->findPath("Ads")->scene()->isKeptScene());

  // A copy that got as far as initialising before it went away would show up as a second request.
  std::size_t initialises = 0;
  for (const auto& e : g.t->trace().recorded())
    if (e.value("event", "") == "ad requested" && e.value("op", "") == "initialize") ++initialises;
  EXPECT_EQ(initialises, 1u);
  // With a second subscription one finished video would pay twice, 11000 instead of 6000.
  EXPECT_EQ(g.net().onRewardedVideoFinished().subscribers(), 1u);

  // The first pair keeps serving.
  SaveSystem::instance->ShowRewardedADS();
  g.t.frames(1);
  EXPECT_EQ(g.net().onScreen(), eng::AdOnScreen::RewardedVideo);
  g.act("watch");
  EXPECT_EQ(Point::money, 6000);
  // This test begins with start(), not startCity(), so the scale to return to is 1.
  EXPECT_FLOAT_EQ(g.t->time().timeScale(), 1.0f);
}

TEST(Ads, RequestsWithoutFacadeOrControllerAreDropped) {
  {
    // No facade: the button does nothing, and a finished video pays nothing.
    AdsGame g;
    g.start({{"objects", {object("Ads", {{{"type", "AdsMediator"}}}), object("Wallet", {{{"type", "Point"}}}),
                          rewardButton()}}});
    // The press itself still succeeds, as act checks; what is missing is an ad on screen.
    g.act("press_rewarded");
    EXPECT_EQ(g.net().onScreen(), eng::AdOnScreen::None);
    // Goes to the controller directly, because without a facade the button cannot open the ad.
    g.ads().ShowRewardedAds();
    g.t.frames(1);
    g.act("watch");
    EXPECT_EQ(Point::money, 1000);
    EXPECT_EQ(g.saved(), std::nullopt);
    // The freeze is undone even though nobody could pay the reward: giving back time and sound
    // does not depend on the facade.
    EXPECT_FLOAT_EQ(g.t->time().timeScale(), 1.0f);
    g.expectNoErrors();
  }
  {
    // No controller: every facade request is dropped and the caller goes on.
    AdsGame g;
    // The previous game has ended with its block, which matters because two games at once would
    // share the class state. "Ads" holds just the facade here, so the ads() helper cannot be used.
    g.start({{"objects", {object("Ads", {{{"type", "SaveSystem"}}}), rewardButton()}}});
    auto& facade = *SaveSystem::instance;
    facade.ShowInterstitialADS();
    facade.ShowRewardedADS();
    facade.BannerDestroyADS();
    facade.InterstitialDestroyADS();
    EXPECT_TRUE(g.t.get<eng::Button>("Canvas/Reward").press());
    g.t.get<game::MyAdsCall>("Canvas/Reward").Interestital();
    g.t.get<game::MyAdsCall>("Canvas/Reward").AltAdInterestital();
    g.t.frames(1);
    // Nothing but the controller starts the network, so it stays uninitialised throughout.
    EXPECT_FALSE(g.net().initialized());
    g.expectNoErrors();
  }
}

TEST(Ads, PayoutBeforeAnyWalletInTheRunStillReachesTheSavedBalance) {
  AdsGame g;
  // Stored before the scene loads. With no wallet to read it, the payout has to start from this
  // value: 300 plus 5000 gives 5300, while the usual starting balance would give 6000.
  g.t->store().setInt(game::keys::PlayerMoney, 300);
  g.start({{"objects", {object("Ads", {{{"type", "AdsMediator"}}, {{"type", "SaveSystem"}}}), rewardButton()}}});
  g.act("press_rewarded");
  g.act("watch");
  EXPECT_EQ(g.saved(), 5300);
  EXPECT_EQ(Point::money, 5300);
}

TEST(Ads, FacadeOperations) {
  AdsGame g;
  g.startCity();
  auto& call = g.t.get<game::MyAdsCall>("Canvas/Reward");
  call.Interestital();
  g.t.frames(1);
  EXPECT_EQ(g.net().onScreen(), eng::AdOnScreen::Interstitial);
  g.act("close");
  // The first ad has been used up, so this second lets the next interstitial load before it is
  // asked for.
  g.act("reload");
  call.AltAdInterestital();
  g.t.frames(1);
  EXPECT_EQ(g.net().onScreen(), eng::AdOnScreen::Interstitial);
  g.act("close");

  SaveSystem::instance->InterstitialDestroyADS();
  // Destroying the interstitial leaves the banner alone; it goes only with its own request.
  EXPECT_TRUE(g.net().bannerShown());
  SaveSystem::instance->BannerDestroyADS();
  EXPECT_FALSE(g.net().bannerShown());
}

}  // namespace
