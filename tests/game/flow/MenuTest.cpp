// The menu and pause buttons (But) and the main menu's intro (StartAppBackPlugin).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ads/AdNetwork.h"
#include "engine/anim/Animator.h"
#include "engine/app/Application.h"
#include "engine/effects/ScreenEffects.h"
#include "engine/kits/FollowCamera.h"
#include "engine/render/Camera.h"
#include "game/ads/AdsMediator.h"
#include "game/flow/But.h"
#include "game/flow/StartAppBackPlugin.h"
#include "tests/game/flow/FlowFixture.h"

using nlohmann::json;
using testsupport::TestRuntime;

namespace {

struct ClassState {
  ClassState() { game::AdsMediator::resetClassState(); }
  ~ClassState() {
    game::AdsMediator::resetClassState();
    game::SaveSystem::resetClassState();
  }
};

// The mediator and the facade share one object, so leaving this object out of a scene takes away
// both.
json adsObject() {
  return {{"name", "Ads"}, {"components", {{{"type", "AdsMediator"}}, {{"type", "SaveSystem"}}}}};
}

// A game scene with its pause buttons; named after a scene of the build list so it can be reloaded.
json gameScene(bool withAds) {
  // The scene starts as if paused, with the pause panel shown and the game panel hidden, so that
  // Continue has something to change. The buttons, the animator and the vignette share one object,
  // which is why the tests look them all up under "Buttons".
  json objects = {{{"name", "Buttons"},
                   {"components",
                    {{{"type", "But"}, {"menuCanvas", "Pause Panel"}, {"Canvas", "Game Panel"}},
                     {{"type", "Animator"}, {"controller", "CameraRig"}},
                     {{"type", "Vignette"}}}}},
                  {{"name", "Pause Panel"}},
                  {{"name", "Game Panel"}, {"active", false}}};
  if (withAds) objects.push_back(adsObject());
  return {{"objects", objects}};
}

struct MenuGame {
  // Members are destroyed in reverse order: the runtime goes first, and then the class-wide state
  // is cleared.
  ClassState state;
  TestRuntime t{flowtest::options()};
  explicit MenuGame(bool withAds = true) {
    // Set before the scene loads, because the ad components start with it.
    t->settings()["ads"] = {{"app_key", "0123456789abcdef0123456789abcdef0123456789abcdef"}};
    t.load(gameScene(withAds), "City");
    t.run(1.0);  // every ad has loaded
  }
  game::But& but() { return t.get<game::But>("Buttons"); }
  // Calls the operation by name, as a button in scene data would. The ASSERT leaves this helper
  // but not the test that called it.
  void call(const char* op) { ASSERT_TRUE(t->call(but(), op)) << op; }
  eng::Application& app() { return *eng::Application::of(t.rt()); }
  // Index of the first trace event with these fields, or -1.
  long firstTraced(const json& fields) {
    // Indices into the trace give the order of events, which lets the tests compare two moments
    // without relying on time.
    const auto& events = t->trace().recorded();
    for (std::size_t i = 0; i < events.size(); ++i) {
      bool all = true;
      for (auto it = fields.begin(); it != fields.end(); ++it)
        if (!events[i].contains(it.key()) || events[i][it.key()] != *it) all = false;
      if (all) return long(i);
    }
    // A test that compares two indices must first check that the earlier one is not negative;
    // otherwise a missing event, at -1, would pass as having come first.
    return -1;
  }
};

TEST(But, SetsTheTargetFrameRateWhenItsSceneStarts) {
  MenuGame g;
  EXPECT_EQ(g.app().targetFrameRate(), 120);
}

// MENU, exitGame and Continue all leave the game at 1.4, whatever the slow motion or freeze before.
struct ScaleCase {
  const char* op;
  float before;
};

class MenuTimeScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(MenuTimeScale, LeavesTheTimeScaleAt1_4) {
  MenuGame g;
  // Slow motion, a full freeze and a value close to the target are all tried, because the result
  // must not depend on what was set before.
  g.t->time().setTimeScale(GetParam().before);
  g.call(GetParam().op);
  // Checked right after the call, before a frame runs and an ad can change the scale.
  EXPECT_FLOAT_EQ(g.t->time().timeScale(), 1.4f);
  // The menu's interstitial freezes the game while it is up; closing it gives back the 1.4.
  g.t.frames(2);
  auto& network = *eng::AdNetwork::of(g.t.rt());
  // Not every operation leaves an ad on the screen, so the freeze is checked only when one is up.
  if (network.onScreen() != eng::AdOnScreen::None) {
    EXPECT_EQ(g.t->time().timeScale(), 0.0f);
    EXPECT_EQ(network.closeAd(), "");
    g.t.frames(2);
  }
  // After the ad closes the scale must be the 1.4 set by the button and not the value from before
  // it. Starting from 0.4 with an ad shown, it goes 0.4, 1.4, 0 and back to 1.4.
  EXPECT_FLOAT_EQ(g.t->time().timeScale(), 1.4f);
}

INSTANTIATE_TEST_SUITE_P(Ops, MenuTimeScale,
                         ::testing::Values(ScaleCase{"MENU", 0.4f}, ScaleCase{"MENU", 0.0f}, ScaleCase{"exitGame", 0.3f},
                                           ScaleCase{"exitGame", 1.3f}, ScaleCase{"Continue", 0.4f},
                                           ScaleCase{"Continue", 0.0f}));

TEST(But, MenuAsksForAnInterstitialThenLoadsTheMenu) {
  MenuGame g;
  g.call("MENU");
  // The new scene becomes active at the next frame, not within the call.
  g.t.frames(1);
  EXPECT_EQ(flowtest::activeScene(g.t), "Menu");
  const long shown = g.firstTraced({{"event", "ad requested"}, {"op", "show"}, {"style", 1}});
  const long loaded = g.firstTraced({{"event", "scene loaded"}, {"scene", "Menu"}});
  // Rules out -1 for an ad that was never requested, which would satisfy the comparison below.
  ASSERT_GE(shown, 0);
  EXPECT_LT(shown, loaded);
}

TEST(But, ExitCleansUpTheAdsBeforeQuitting) {
  MenuGame g;
  g.call("exitGame");
  EXPECT_TRUE(g.t->quitRequested());
  // The destroy request has to be in the trace before the quit event, since nothing can be relied
  // on to run after the application has quit.
  const long banner = g.firstTraced({{"event", "ad requested"}, {"op", "destroy"}, {"type", 2}});
  const long quit = g.firstTraced({{"event", "application quit"}});
  ASSERT_GE(banner, 0);
  EXPECT_LT(banner, quit);
}

TEST(But, WithoutTheAdFacadeTheButtonsStillWork) {
  // The same scene without the ad object, so neither the mediator nor the facade exists.
  MenuGame g(false);
  g.call("exitGame");
  EXPECT_TRUE(g.t->quitRequested());
  // The quit is a recorded request and the runtime still runs frames, so a second button can be
  // tried in the same game.
  g.call("MENU");
  g.t.frames(1);
  EXPECT_EQ(flowtest::activeScene(g.t), "Menu");
  // A missing facade is no error: the buttons skip the ads without logging a warning.
  EXPECT_FALSE(flowtest::hasProblems(g.t));
}

TEST(But, ContinueSwitchesOffTheVignetteAndSwapsThePanels) {
  MenuGame g;
  g.call("Continue");
  // The component is switched off, not its object, which also carries the buttons and the
  // animator.
  EXPECT_FALSE(g.t.get<eng::Vignette>("Buttons").enabled());
  EXPECT_FALSE(g.t.obj("Pause Panel").activeSelf());
  EXPECT_TRUE(g.t.obj("Game Panel").activeSelf());
}

TEST(But, CameraControlsSetTheirAnimationParameters) {
  MenuGame g;
  auto& rig = g.t.get<eng::Animator>("Buttons");
  // Both parameters are set before either is cleared, so each "false" is checked against a value
  // that was just shown to be true.
  const struct {
    const char* op;
    const char* parameter;
    bool value;
  } steps[] = {{"CamButtonUp", "UpDown", true},
               {"CamBrake", "Brake", true},
               {"CamButtonUp2", "UpDown", false},
               {"CamBrake2", "Brake", false}};
  for (const auto& s : steps) {
    g.call(s.op);
    EXPECT_EQ(rig.getBool(s.parameter), s.value) << s.op;
  }
}

TEST(But, StoreButtonsOpenTheAddressesFromTheSettings) {
  MenuGame g;
  g.call("RateUs");
  g.call("Moregames");
  // Compares the whole list, so each button opens exactly one address, in the order of the
  // presses.
  EXPECT_EQ(g.app().openedUrls(),
            (std::vector<std::string>{"https://store.example.invalid/apps/details?id=fixture.game",
                                      "https://store.example.invalid/apps/developer?id=FixtureStudio"}));
}

TEST(But, StoreButtonWithoutItsSettingOpensNothing) {
  MenuGame g;
  // Removed after the scene has started. The button must still open nothing, so the address has to
  // be looked up at the press and not remembered from the start.
  g.t->settings().erase("urls");
  g.call("RateUs");
  EXPECT_TRUE(g.app().openedUrls().empty());
}

// startGame and pilot go by build index (1 "Menu", 3 "Startgame" here); rlod1 reloads by name.
struct LoadCase {
  const char* op;
  const char* scene;
  // The number of frames after the call at which the new scene must be active.
  int frames;
};

class ButLoads : public ::testing::TestWithParam<LoadCase> {};

TEST_P(ButLoads, OpensTheScene) {
  MenuGame g;
  g.call(GetParam().op);
  // Runs up to one frame before the change: no frame at all for startGame and pilot, one for
  // rlod1. The old scene has to be in place until then, so a load that happens inside the call
  // would fail.
  g.t.frames(GetParam().frames - 1);
  EXPECT_EQ(flowtest::activeScene(g.t), "City");
  // The object tells the two scenes apart for rlod1, where the name is "City" before and after.
  // The scene built by the test has "Buttons"; the one loaded from the fixture data does not.
  EXPECT_TRUE(g.t->findPath("Buttons"));
  g.t.frames(1);
  EXPECT_EQ(flowtest::activeScene(g.t), GetParam().scene);
  EXPECT_FALSE(g.t->findPath("Buttons"));
}

INSTANTIATE_TEST_SUITE_P(Ops, ButLoads,
                         ::testing::Values(LoadCase{"startGame", "Menu", 1}, LoadCase{"pilot", "Startgame", 1},
                                           LoadCase{"rlod1", "City", 2}));  // asynchronous: one frame later

// ---------------------------------------------------------------------------------------------
// The intro

json introScene() {
  // The panels and cameras start the opposite way from the menu: the menu panel and menu camera
  // are off, the game panel and main camera on. Whatever the timeline checks find changed was
  // therefore changed by the intro.
  return {{"objects",
           {{{"name", "Intro"},
             {"components",
              {{{"type", "StartAppBackPlugin"},
                {"menuCanvas", "Menu Panel"},
                {"Canvas", "Game Panel"},
                {"menu_cam", "Menu Cam"},
                {"main_cam", "Main Cam"},
                {"Door", "Door"},
                {"Mtecucich", "Fade"},
                {"manager", "HUD"}}}}},
            {{"name", "Menu Panel"}, {"active", false}},
            {{"name", "Game Panel"}},
            {{"name", "Menu Cam"}, {"active", false}, {"components", {{{"type", "Animator"}, {"controller", "MenuCamera"}}}}},
            {{"name", "Main Cam"},
             {"components", {{{"type", "Camera"}}, {{"type", "FollowCamera"}, {"enabled", false}}}}},
            {{"name", "Door"}, {"components", {{{"type", "Animator"}, {"controller", "Door"}}}}},
            {{"name", "Fade"}, {"components", {{{"type", "Animator"}, {"controller", "Fade"}}}}},
            {{"name", "HUD"}, {"active", false}, {"components", {{{"type", "MarkerHud"}}}}}}}};
}

struct Intro {
  // Declared before the runtime so that it is destroyed after it, as in MenuGame.
  ClassState classState;
  TestRuntime t{flowtest::options()};
  // No frame is run here, so the frame counts in the test start from the load.
  Intro() { t.load(introScene(), "Menu"); }
  bool shown(const char* path) { return t.obj(path).activeSelf(); }
  // The state of the component and not of its object: the main camera's object also carries the
  // follow camera, and the two are switched separately.
  bool cameraOn() { return t.get<eng::Camera>("Main Cam").enabled(); }
  bool followOn() { return t.get<eng::FollowCamera>("Main Cam").enabled(); }
  std::string state(const char* path) { return t.get<eng::Animator>(path).currentState(); }
};

// Frames are 1/60 s; each check sits one frame either side of its moment.
TEST(StartAppBackPlugin, RunsTheIntroOnItsTimeline) {
  Intro g;
  g.t.frames(5);  // 0.083 s: the menu panel is up, the menu camera not yet
  EXPECT_TRUE(g.shown("Menu Panel"));
  EXPECT_FALSE(g.shown("Game Panel"));
  EXPECT_FALSE(g.shown("Menu Cam"));
  EXPECT_TRUE(g.cameraOn());

  // Frame 7 in all. The menu camera was off at 5/60 s and is on at 7/60 s, which places the start
  // step around 0.1 s.
  g.t.frames(2);  // 0.117 s: start has run
  EXPECT_TRUE(g.shown("Menu Cam"));
  EXPECT_FALSE(g.cameraOn());
  EXPECT_FALSE(g.followOn());

  // 5 + 2 + 53 = 60 frames, which is one second after the load. The times below count from this
  // press.
  g.t.frames(53);  // 1 s: play is pressed
  ASSERT_TRUE(g.t->call(g.t.get<game::StartAppBackPlugin>("Intro"), "CamAnim"));
  EXPECT_EQ(g.state("Menu Cam"), "MainMenuAnim");
  EXPECT_EQ(g.state("Door"), "DoorAnim");
  // The menu panel goes in the call itself; no frame has run since the press.
  EXPECT_FALSE(g.shown("Menu Panel"));
  EXPECT_EQ(g.state("Fade"), "Clear");

  // Two seconds are 120 frames, so at frame 119 the fade must not have begun.
  g.t.frames(119);  // t + 2 s - 1 frame
  EXPECT_EQ(g.state("Fade"), "Clear");
  // Frame 121 after the press. The step of two frames straddles the moment, so a timer that lands
  // a frame early or late through rounding has some room.
  g.t.frames(2);  // t + 2 s + 1 frame: the fade
  EXPECT_EQ(g.state("Fade"), "Mtecucich 0");
  EXPECT_FALSE(g.shown("Game Panel"));
  // The fade alone does not start play; the game panel and the main camera wait for another
  // second.
  EXPECT_FALSE(g.cameraOn());

  // 121 + 58 = 179 frames, one short of the 180 that make three seconds.
  g.t.frames(58);  // t + 3 s - 1 frame: still the menu camera
  EXPECT_FALSE(g.shown("Game Panel"));
  EXPECT_FALSE(g.cameraOn());
  EXPECT_FALSE(g.followOn());
  EXPECT_TRUE(g.shown("Menu Cam"));
  EXPECT_FALSE(g.shown("HUD"));
  // Taken just before the last two frames, so that the list built below holds the switches of this
  // moment and none of the earlier ones.
  const std::size_t before = g.t->trace().recorded().size();

  // Frame 181 after the press: both panels, both cameras and the HUD have changed over together.
  g.t.frames(2);  // t + 3 s + 1 frame: play
  EXPECT_TRUE(g.shown("Game Panel"));
  EXPECT_TRUE(g.cameraOn());
  EXPECT_TRUE(g.followOn());
  EXPECT_FALSE(g.shown("Menu Cam"));
  EXPECT_TRUE(g.shown("HUD"));

  // In this order: the in-game panel, the menu camera going, the waypoint HUD.
  std::vector<std::string> changes;
  const auto& events = g.t->trace().recorded();
  // Objects switched on or off are collected with their names; other events in these frames, such
  // as animation or sound, do not disturb the comparison.
  for (std::size_t i = before; i < events.size(); ++i)
    if (events[i]["event"] == "object shown" || events[i]["event"] == "object hidden")
      changes.push_back(events[i]["event"].get<std::string>() + " " + events[i]["object"].get<std::string>());
  EXPECT_EQ(changes, (std::vector<std::string>{"object shown Game Panel", "object hidden Menu Cam", "object shown HUD"}));
}

}  // namespace
