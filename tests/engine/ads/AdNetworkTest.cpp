/*
 * Drives the simulated ad network through its whole life: initialise, cache, show, and what the
 * viewer does. `Recorder` turns each event into a line of text, and the tests compare those lines
 * after advancing frames, because a call changes the network's state at once while its events wait
 * for a later frame. Viewer actions and fill conditions go through the same "ads" scenario step
 * that scenario files use, where an empty string means success. Loading takes 0.5 s, which is why
 * most tests run that long before looking.
 */
#include <gtest/gtest.h>

#include "engine/ads/AdNetwork.h"
#include "engine/runner/ScenarioSteps.h"
#include "tests/support/TestRuntime.h"

using nlohmann::json;
using testsupport::TestRuntime;

namespace {

// Sixteen lower-case hex digits three times over, 48 in all; most malformed keys in the key test
// are made by altering this one.
const std::string kKey = "0123456789abcdef0123456789abcdef0123456789abcdef";

// The game is left out, so the ad requests come from the test alone.
testsupport::TestOptions engineOnly() {
  testsupport::TestOptions o;
  o.withGame = false;
  return o;
}

// Hears every event and writes it down with its fields.
struct Recorder {
  std::vector<std::string> heard;

  // The handlers capture `this`, so a recorder must stay at the address where it was built.
  explicit Recorder(eng::AdNetwork& n) {
    n.onSdkInitialized().subscribe([this](const eng::AdSender& s, const eng::SdkInitializedArgs& a) {
      EXPECT_NE(s.network, nullptr);
      heard.push_back("sdk_initialized errors=" + std::to_string(a.errors.size()));
    });
    n.onInterstitialLoaded().subscribe([this](auto&, const eng::InterstitialLoadedArgs& a) {
      heard.push_back(std::string("interstitial_loaded precache=") + (a.isPrecache ? "true" : "false"));
    });
    n.onRewardedVideoLoaded().subscribe([this](auto&, const eng::RewardedVideoLoadedArgs& a) {
      heard.push_back(std::string("rewarded_loaded precache=") + (a.isPrecache ? "true" : "false"));
    });
    n.onRewardedVideoClosed().subscribe([this](auto&, const eng::RewardedVideoClosedArgs& a) {
      heard.push_back(std::string("rewarded_closed finished=") + (a.finished ? "true" : "false"));
    });
    n.onRewardedVideoFinished().subscribe([this](auto&, const eng::RewardedVideoFinishedArgs& a) {
      heard.push_back("rewarded_finished " + std::to_string(int(a.amount)) + " " + a.currency);
    });
    plain(n.onInterstitialFailedToLoad(), "interstitial_failed_to_load");
    plain(n.onInterstitialShown(), "interstitial_shown");
    plain(n.onInterstitialShowFailed(), "interstitial_show_failed");
    plain(n.onInterstitialClosed(), "interstitial_closed");
    plain(n.onInterstitialClicked(), "interstitial_clicked");
    plain(n.onInterstitialExpired(), "interstitial_expired");
    plain(n.onRewardedVideoFailedToLoad(), "rewarded_failed_to_load");
    plain(n.onRewardedVideoShown(), "rewarded_shown");
    plain(n.onRewardedVideoShowFailed(), "rewarded_show_failed");
    plain(n.onRewardedVideoClicked(), "rewarded_clicked");
    plain(n.onRewardedVideoExpired(), "rewarded_expired");
    plain(n.onBannerLoaded(), "banner_loaded");
    plain(n.onBannerFailedToLoad(), "banner_failed_to_load");
    plain(n.onBannerShown(), "banner_shown");
    plain(n.onBannerShowFailed(), "banner_show_failed");
    plain(n.onBannerClicked(), "banner_clicked");
    plain(n.onBannerExpired(), "banner_expired");
  }
  // `name` is captured by value, because the handler runs long after this call has returned.
  void plain(eng::AdEvent<eng::AdEventArgs>& e, std::string name) {
    e.subscribe([this, name](auto&, auto&) { heard.push_back(name); });
  }
  // Taking the lines also empties the list, so the next check sees only what has arrived since.
  std::vector<std::string> take() { return std::exchange(heard, {}); }
};

using Heard = std::vector<std::string>;

class AdNetworkTest : public ::testing::Test {
 protected:
  eng::AdNetwork& net() { return *eng::AdNetwork::of(t.rt()); }
  // Initialised, with an interstitial, a rewarded video and a banner cached and loaded.
  void ready() {
    // The frame after initialize lets the network finish starting before anything is cached, and
    // 0.5 s completes the loads. The final take drops the events of this setup, so each test
    // starts with an empty list.
    net().initialize(kKey, eng::ad::kAllTypes);
    t.frames(1);
    net().cache(eng::ad::kInterstitial);
    net().cache(eng::ad::kRewardedVideo);
    net().cache(eng::ad::kBanner);
    t.run(0.5);
    rec.take();
  }
  // Returns the step's error text, empty on success. The lambda lets a step that needs time
  // advance the frames of this same runtime.
  std::string step(const json& ads) {
    const json s = {{"ads", ads}};
    eng::StepContext ctx{t.rt(), 1, testsupport::kFrameDt, [this](int n) { t.frames(n); }};
    return (*eng::findScenarioStep("ads"))(s, ctx);
  }
  std::string expect(const json& e) {
    eng::StepContext ctx{t.rt(), 1, testsupport::kFrameDt, [this](int n) { t.frames(n); }};
    // The expectation is looked up by the object's first key, and nlohmann::json keeps keys
    // sorted. In {"ad_loaded", "is"} that is "ad_loaded"; a companion key sorting before the main
    // one would pick the wrong lookup.
    return (*eng::findScenarioExpectation(e.begin().key()))(e, ctx);
  }

  // `t` has to be declared before `rec`, whose initialiser already reaches the network through it.
  TestRuntime t{engineOnly()};
  Recorder rec{net()};
};

TEST_F(AdNetworkTest, EventsArriveOnALaterFrameInTheOrderRaised) {
  net().initialize(kKey, eng::ad::kAllTypes);
  EXPECT_TRUE(rec.heard.empty());
  EXPECT_FALSE(net().initialized());
  t.frames(1);
  EXPECT_EQ(rec.take(), Heard{"sdk_initialized errors=0"});
  EXPECT_TRUE(net().initialized());

  net().cache(eng::ad::kInterstitial);
  net().cache(eng::ad::kRewardedVideo);
  net().cache(eng::ad::kBanner);
  net().show(eng::ad::kShowBannerTop);  // before its banner is in: it waits for it
  // One frame short of the 30 that make up 0.5 s, to show that nothing arrives early.
  t.frames(29);
  EXPECT_TRUE(rec.heard.empty());
  EXPECT_FALSE(net().isLoaded(eng::ad::kInterstitial));
  t.frames(1);  // 0.5 s
  EXPECT_EQ(rec.take(), (Heard{"interstitial_loaded precache=false", "rewarded_loaded precache=false", "banner_loaded",
                               "banner_shown"}));
  EXPECT_TRUE(net().bannerShown());

  // A request made inside a handler is answered on the next frame, not inside the handler.
  bool inHandler = false;
  // The recorder subscribed earlier and so runs first; its list already holds "interstitial_shown"
  // here, and must not gain the rewarded video's event while this handler is still running.
  net().onInterstitialShown().subscribe([&](auto&, auto&) {
    inHandler = true;
    net().show(eng::ad::kShowRewardedVideo);
    EXPECT_EQ(rec.heard, Heard{"interstitial_shown"});
    inHandler = false;
  });
  net().show(eng::ad::kShowInterstitial);
  EXPECT_TRUE(rec.heard.empty());
  // The ad is on screen and used up as soon as show returns; only the report waits for the next
  // frame.
  EXPECT_EQ(net().onScreen(), eng::AdOnScreen::Interstitial);
  EXPECT_FALSE(net().isLoaded(eng::ad::kInterstitial));
  t.frames(1);
  EXPECT_EQ(rec.take(), Heard{"interstitial_shown"});
  t.frames(1);
  EXPECT_EQ(rec.take(), Heard{"rewarded_shown"});
  EXPECT_FALSE(inHandler);

  // Two full-screen ads: the newer is on top and closes first.
  EXPECT_EQ(net().onScreen(), eng::AdOnScreen::RewardedVideo);
  EXPECT_EQ(step({{"close", true}}), "");
  EXPECT_EQ(net().onScreen(), eng::AdOnScreen::Interstitial);
  // Both closes happen before a frame passes, and the events still come one by one in the order of
  // closing.
  EXPECT_EQ(step({{"close", true}}), "");
  t.frames(1);
  EXPECT_EQ(rec.take(), (Heard{"rewarded_closed finished=false", "interstitial_closed"}));

  // The trace carries every delivered event with its fields.
  std::size_t n = 0;
  for (const auto& e : t->trace().recorded())
    if (e.value("event", "") == "ad event" && e.value("name", "") == "rewarded_video_closed") {
      EXPECT_EQ(e["finished"], false);
      ++n;
    }
  EXPECT_EQ(n, 1u);
}

TEST_F(AdNetworkTest, ShownAdsAreTakenAndCachedAgainAfterTheViewerClosesThem) {
  ready();
  net().show(eng::ad::kShowInterstitial);
  t.frames(1);
  net().show(eng::ad::kShowInterstitial);  // nothing loaded any more: no report at all
  // Twice the loading time, so a new load started too soon would have been heard.
  t.run(1.0);
  EXPECT_EQ(rec.take(), Heard{"interstitial_shown"});
  EXPECT_FALSE(net().isLoaded(eng::ad::kInterstitial));  // no re-cache while on screen

  EXPECT_EQ(step({{"close", true}}), "");
  EXPECT_EQ(expect({{"ad_on_screen", nullptr}}), "");
  // Closing is what starts the new load, without a call to cache.
  t.run(0.5);
  EXPECT_EQ(rec.take(), (Heard{"interstitial_closed", "interstitial_loaded precache=false"}));
  EXPECT_TRUE(net().isLoaded(eng::ad::kInterstitial));
  EXPECT_NE(step({{"close", true}}), "");  // nothing on screen
}

TEST_F(AdNetworkTest, NoFillFailsTheLoadUntilTheTypeFillsAgain) {
  EXPECT_EQ(step({{"no_fill", {"rewarded"}}}), "");
  net().initialize(kKey, eng::ad::kAllTypes);
  t.frames(1);
  rec.take();
  // One mask can request several types. The interstitial is reported first although it is named
  // second, so the order does not follow the way the mask is written.
  net().cache(eng::ad::kRewardedVideo | eng::ad::kInterstitial);
  t.run(0.5);
  EXPECT_EQ(rec.take(), (Heard{"interstitial_loaded precache=false", "rewarded_failed_to_load"}));
  EXPECT_FALSE(net().isLoaded(eng::ad::kRewardedVideo));
  // A show with nothing loaded leaves no event and nothing on screen.
  net().show(eng::ad::kShowRewardedVideo);
  t.frames(1);
  EXPECT_TRUE(rec.heard.empty());
  EXPECT_EQ(net().onScreen(), eng::AdOnScreen::None);

  // The failed request is still remembered: once the type fills again it loads without another
  // cache call.
  EXPECT_EQ(step({{"fill", {"interstitial", "rewarded", "banner"}}}), "");
  t.run(0.5);
  EXPECT_EQ(rec.take(), Heard{"rewarded_loaded precache=false"});
  EXPECT_EQ(expect({{"ad_loaded", "rewarded"}, {"is", true}}), "");
}

TEST_F(AdNetworkTest, ViewerEndingsOfARewardedVideo) {
  struct Case {
    json step;
    Heard heard;
  };
  // Each case pairs a viewer action with the events it must cause. Without an amount or currency
  // the reward is 5 coins, and the finish comes before the close unless "closed_first" turns them
  // round.
  const Case cases[] = {
      {{{"watch_to_end", true}}, {"rewarded_finished 5 coins", "rewarded_closed finished=true"}},
      {{{"watch_to_end", true}, {"order", "closed_first"}}, {"rewarded_closed finished=true", "rewarded_finished 5 coins"}},
      {{{"watch_to_end", true}, {"amount", 12}, {"currency", "gems"}},
       {"rewarded_finished 12 gems", "rewarded_closed finished=true"}},
      {{{"close", true}}, {"rewarded_closed finished=false"}},
  };
  ready();
  for (const auto& c : cases) {
    // This holds on later rounds because the network reloads the video after each close, at the
    // end of the round before.
    ASSERT_TRUE(net().isLoaded(eng::ad::kRewardedVideo)) << c.step.dump();
    net().show(eng::ad::kShowRewardedVideo);
    t.frames(1);
    EXPECT_EQ(expect({{"ad_on_screen", "rewarded"}}), "");
    EXPECT_EQ(rec.take(), Heard{"rewarded_shown"});
    EXPECT_EQ(step(c.step), "");
    EXPECT_TRUE(rec.heard.empty());  // the viewer's action is reported on the next frame
    t.frames(1);
    EXPECT_EQ(rec.take(), c.heard) << c.step.dump();
    EXPECT_EQ(net().onScreen(), eng::AdOnScreen::None);
    t.run(0.5);  // cached again by the network
    EXPECT_EQ(rec.take(), Heard{"rewarded_loaded precache=false"});
  }

  net().show(eng::ad::kShowInterstitial);
  // The interstitial loaded by ready() is on top now. Only a rewarded video can be watched to its
  // end, and the error names what is on screen instead.
  EXPECT_NE(step({{"watch_to_end", true}}).find("interstitial"), std::string::npos);
  // An order on its own asks for no action, so it is refused.
  EXPECT_NE(step({{"order", "closed_first"}}), "");
  EXPECT_NE(step({{"closed", true}}), "");  // a misspelt key is an error, not a no-op
}

TEST_F(AdNetworkTest, FailShowReportsShowFailedOnceAndKeepsTheAd) {
  ready();
  // The failure is spent on the next show alone. The ad stays loaded, so the second show below
  // succeeds without a new load.
  EXPECT_EQ(step({{"fail_show", true}}), "");
  net().show(eng::ad::kShowInterstitial);
  t.frames(1);
  EXPECT_EQ(rec.take(), Heard{"interstitial_show_failed"});
  EXPECT_EQ(net().onScreen(), eng::AdOnScreen::None);
  EXPECT_TRUE(net().isLoaded(eng::ad::kInterstitial));

  net().show(eng::ad::kShowInterstitial);
  t.frames(1);
  EXPECT_EQ(rec.take(), Heard{"interstitial_shown"});
}

TEST_F(AdNetworkTest, BannerHideDestroyClickAndExpire) {
  ready();
  net().show(eng::ad::kShowBannerTop);
  t.frames(1);
  EXPECT_EQ(expect({{"banner_shown", true}}), "");
  EXPECT_EQ(step({{"click", "banner"}}), "");
  t.frames(1);
  EXPECT_EQ(rec.take(), (Heard{"banner_shown", "banner_clicked"}));

  net().hide(eng::ad::kBanner);
  EXPECT_EQ(expect({{"banner_shown", false}}), "");
  // A hidden banner cannot be clicked, so the step reports an error.
  EXPECT_NE(step({{"click", "banner"}}), "");
  // Shown and destroyed within one frame: the shown event was already queued and is still
  // delivered, though the banner is gone.
  net().show(eng::ad::kShowBannerTop);
  net().destroy(eng::ad::kBanner);
  EXPECT_FALSE(net().bannerShown());
  EXPECT_FALSE(net().isLoaded(eng::ad::kBanner));
  t.run(1.0);
  EXPECT_EQ(rec.take(), Heard{"banner_shown"});  // destroyed: not cached again

  EXPECT_EQ(step({{"expire", "interstitial"}}), "");
  // Expiry drops the ad at once; the event and the replacement follow during the next 0.5 s.
  EXPECT_FALSE(net().isLoaded(eng::ad::kInterstitial));
  t.run(0.5);
  EXPECT_EQ(rec.take(), (Heard{"interstitial_expired", "interstitial_loaded precache=false"}));
}

TEST_F(AdNetworkTest, HandlersMayUnsubscribeDuringDeliveryAndOneFailingDoesNotSilenceOthers) {
  int second = 0, third = 0;
  eng::AdToken secondToken = 0;
  // `secondToken` is captured by reference because it is assigned only on the next line. This
  // handler runs first and removes the second before its turn, so `second` stays 0.
  net().onSdkInitialized().subscribe([&](auto&, auto&) { net().onSdkInitialized().unsubscribe(secondToken); });
  secondToken = net().onSdkInitialized().subscribe([&](auto&, auto&) { ++second; });
  net().onSdkInitialized().subscribe([&](auto&, auto&) { throw std::runtime_error("handler broke"); });
  const eng::AdToken thirdToken = net().onSdkInitialized().subscribe([&](auto&, auto&) { ++third; });
  // A token works only on the event that issued it. The refused call must also leave the third
  // handler subscribed, which the count of 1 below confirms.
  EXPECT_FALSE(net().onInterstitialLoaded().unsubscribe(thirdToken));  // another event's token

  net().initialize(kKey, eng::ad::kAllTypes);
  t.frames(1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(third, 1);
  EXPECT_TRUE(t->log().contains("handler broke"));
}

// Each case builds a runtime of its own, since a network accepts only its first initialisation. A
// malformed key has to show in three ways: not initialised, errors in the event, and no ad loaded
// afterwards.
TEST(AdNetworkKeyTest, TheKeyIsNeverLoggedOrTracedAndAMalformedOneFailsInitialisation) {
  struct Case {
    std::string key;
    bool ok;
  };
  const Case cases[] = {
      {kKey, true},
      {"0123456789ABCDEF0123456789abcdef0123456789abcdef", false},  // upper case
      {kKey.substr(1), false},
      {kKey + "0", false},
      {"", false},
      {"0123456789abcdef0123456789abcdef0123456789abcdeg", false},
  };
  for (const auto& c : cases) {
    TestRuntime t(engineOnly());
    auto& net = *eng::AdNetwork::of(t.rt());
    std::vector<std::string> errors;
    net.onSdkInitialized().subscribe([&](auto&, const eng::SdkInitializedArgs& a) { errors = a.errors; });
    net.initialize(c.key, eng::ad::kAllTypes);
    t.frames(1);
    net.cache(eng::ad::kInterstitial);
    t.run(1.0);
    EXPECT_EQ(net.initialized(), c.ok) << c.key;
    EXPECT_EQ(errors.empty(), c.ok) << c.key;
    EXPECT_EQ(net.isLoaded(eng::ad::kInterstitial), c.ok) << c.key;

    // Log, trace and error texts are joined, so one search covers every place where the key could
    // appear.
    std::string everything;
    for (const auto& line : t->log().lines()) everything += line.text + "\n";
    for (const auto& e : t->trace().recorded()) everything += e.dump() + "\n";
    for (const auto& e : errors) everything += e + "\n";
    // An empty key would be found in any text, so it is left out of the search.
    if (!c.key.empty()) {
      EXPECT_EQ(everything.find(c.key), std::string::npos) << c.key;
      // The first 16 characters are searched for as well, which catches a key printed in shortened
      // form.
      EXPECT_EQ(everything.find(c.key.substr(0, 16)), std::string::npos) << c.key;
    }
  }
}

struct InitListener : eng::AdInitListener {
  int calls = 0;
  // Each call adds 1 plus its number of errors, so a total of 1 means exactly one call without
  // errors; a single call with one error would give 2.
  void onInitializationFinished(const eng::SdkInitializedArgs& args) override { calls += 1 + int(args.errors.size()); }
};

TEST_F(AdNetworkTest, InitialisesOnceAndOnlyTheTypesOfItsMask) {
  InitListener listener;
  net().initialize(kKey, eng::ad::kInterstitial, &listener);
  // Had this second call been accepted, its wider mask would let the banner load. The failed
  // banner below shows that the first mask still applies.
  net().initialize(kKey, eng::ad::kAllTypes);  // ignored
  t.frames(1);
  EXPECT_EQ(listener.calls, 1);
  EXPECT_EQ(rec.take(), Heard{"sdk_initialized errors=0"});
  net().cache(eng::ad::kInterstitial | eng::ad::kBanner);
  t.run(0.5);
  EXPECT_EQ(rec.take(), (Heard{"interstitial_loaded precache=false", "banner_failed_to_load"}));
}

}  // namespace
