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

constexpr const char* kAppKey = "0123456789abcdef0123456789abcdef0123456789abcdef";

// Class-wide state outlives runtimes: forget it before and after each game.
struct ClassState {
  ClassState() { reset(); }
  ~ClassState() { reset(); }
  static void reset() {
    AdsMediator::resetClassState();
    SaveSystem::resetClassState();
    Point::resetClassState();
  }
};

json object(const std::string& name, json components) {
  return {{"name", name}, {"components", std::move(components)}};
}
json source(bool playOnEnable, bool loop = false) {
  return {{"type", "AudioSource"}, {"clip", "Song"}, {"loop", loop}, {"playOnEnable", playOnEnable}};
}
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
  return {{"objects",
           {object("Ads", {{{"type", "AdsMediator"}}, {{"type", "SaveSystem"}}}), object("Wallet", {{{"type", "Point"}}}),
            object("Music", {source(true, true)}), object("Radio", {source(true)}), object("Horn", {source(false)}),
            rewardButton()}}};
}

struct AdsGame {
  ClassState state;
  testsupport::TestRuntime t;

  AdsGame() {
    t->settings()["ads"] = {{"app_key", kAppKey}, {"rewarded_unit", "Rewarded_Android"}};
    t->assets().setData({{"audio", {{"Song", {{"length", 100.0}}}}}});
  }

  // Loads a scene and runs until the network is initialised and every ad has loaded.
  void start(const json& scene = cityScene()) {
    t.load(scene, "City");
    t.run(1.0);
  }
  // The game as it stands before an ad: running at 1.3, its radio paused by the game itself.
  void startCity() {
    start();
    radio().pause();
    t->time().setTimeScale(1.3f);
    t->log().clear();
  }

  eng::AdNetwork& net() { return *eng::AdNetwork::of(t.rt()); }
  AdsMediator& ads() { return t.get<AdsMediator>("Ads"); }
  eng::AudioSource& music() { return t.get<eng::AudioSource>("Music"); }
  eng::AudioSource& radio() { return t.get<eng::AudioSource>("Radio"); }
  eng::AudioSource& horn() { return t.get<eng::AudioSource>("Horn"); }
  std::optional<int> saved() {
    if (!t->store().hasKey(game::keys::PlayerMoney)) return std::nullopt;
    return t->store().getInt(game::keys::PlayerMoney, 0);
  }
  std::vector<std::string> logTexts() const {
    std::vector<std::string> out;
    for (const auto& l : const_cast<testsupport::TestRuntime&>(t)->log().lines()) out.push_back(l.text);
    return out;
  }
  void expectNoErrors() {
    for (const auto& line : t->log().lines()) EXPECT_NE(line.level, eng::LogLevel::Error) << line.text;
  }

  // One action on the game or the network, then a frame so queued events arrive.
  void act(const std::string& a) {
    if (a == "interstitial") SaveSystem::instance->ShowInterstitialADS();
    else if (a == "press_rewarded") EXPECT_TRUE(t.get<eng::Button>("Canvas/Reward").press());
    else if (a == "close") EXPECT_EQ(net().closeAd(), "");
    else if (a == "watch") EXPECT_EQ(net().watchToEnd(), "");
    else if (a == "watch_closed_first") EXPECT_EQ(net().watchToEnd(5.0, "coins", true), "");
    else if (a == "stray_closes") {
      // Closed events with no ad on screen: the network never raises those itself.
      auto direct = [](auto&& call) { call(); };
      net().onInterstitialClosed().deliver(direct, eng::AdSender{&net()}, eng::AdEventArgs{});
      net().onRewardedVideoClosed().deliver(direct, eng::AdSender{&net()}, eng::RewardedVideoClosedArgs{true});
    } else if (a == "no_rewarded") {
      net().setFill(eng::ad::kRewardedVideo, false);
      EXPECT_EQ(net().expire(eng::ad::kRewardedVideo), "");
    } else if (a == "reload") t.run(1.0);
    else if (a == "game_sets_0") t->time().setTimeScale(0.0f);
    else if (a == "game_sets_0.4") t->time().setTimeScale(0.4f);
    else if (a == "game_sets_2") t->time().setTimeScale(2.0f);
    else if (a == "new_source") {
      // Made while the ad is on screen, then paused by the game itself.
      auto& s = t->createObject("Jingle").addComponent<eng::AudioSource>();
      s.setClip(t->assets().get<eng::AudioClip>("Song"));
      s.play();
      s.pause();
    } else if (a == "drop_music") t->destroy(music().object());
    else if (a == "drop_wallet") t->destroy(t.obj("Wallet"));
    else ADD_FAILURE() << "unknown action " << a;
    t.frames(1);
  }
};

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
    AdsGame g;
    g.startCity();
    for (const auto& a : c.actions) g.act(a);

    EXPECT_FLOAT_EQ(g.t->time().timeScale(), c.timeScale);
    EXPECT_FALSE(g.ads().get<bool>("isPaused"));
    EXPECT_EQ(g.ads().rememberedSources(), 0u);
    if (c.musicPlaying) EXPECT_EQ(g.music().isPlaying(), *c.musicPlaying);
    else EXPECT_EQ(g.t->findPath("Music"), nullptr);
    EXPECT_TRUE(g.radio().isPaused());
    EXPECT_FALSE(g.horn().isPlaying());
    if (auto* jingle = g.t->findPath("Jingle")) EXPECT_TRUE(jingle->getComponent<eng::AudioSource>()->isPaused());
    EXPECT_EQ(Point::money, c.money);
    EXPECT_EQ(g.saved(), c.saved);
    EXPECT_EQ(SaveSystem::instance->RewardState, game::RewardState::Coin);
    g.expectNoErrors();
  }
}
