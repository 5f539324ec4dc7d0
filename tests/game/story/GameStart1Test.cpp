// The rescue at the water, through real trigger entries and control presses: the opening chain on
// game time, the countdown and its failure, the trigger table, the success path and leaving.
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/effects/ScreenEffects.h"
#include "engine/kits/FollowCamera.h"
#include "engine/math/Euler.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Text.h"
#include "game/camera/CharacterFootsteps.h"
#include "game/story/GameStart1.h"
#include "tests/game/story/RescueFixture.h"

using eng::Vec3;
using rescuetest::param;
using rescuetest::playedAt;
using rescuetest::state;
using testsupport::TestRuntime;

namespace {

// One frame is 0.05 s of game time. The tests bracket an event by checking just before and just
// after it, mostly 0.05 or 0.1 s to either side, so a larger step would blur those checks.
constexpr double kDt = 0.05;
// Each of these objects carries its own GameStart1 with its own countdown, so a test that changes
// the time limit or looks for pending calls has to go through all four.
const char* const kVolumes[] = {"Jump", "Swim", "Reach", "Punkt2"};

// Drives the "Rescue" scene by moving bodies into volumes, pressing buttons and advancing game
// time. The helpers look objects up by path on each call, so they also work after Retry has
// reloaded the scene; a reference kept from before would not.
struct GameStart1Test : ::testing::Test {
  TestRuntime t{rescuetest::options()};

  void SetUp() override {
    ASSERT_TRUE(t->scenes().loadNow("Rescue"));
    t.frames(1, kDt);
  }
  // Takes an absolute game time, so relative waits add to time().time(). The half frame of slack
  // keeps rounding in the summed steps from costing an extra frame. The bound of 4000 frames is
  // 200 s, beyond the latest target here, 130 s.
  void runTo(double seconds) {
    // Bounded: an advertisement on screen stops the game clock.
    for (int i = 0; i < 4000 && t->time().time() + kDt / 2 < seconds; ++i) t.frames(1, kDt);
  }
  // Places a body; the physics step of the next frame reports what it entered and left.
  void moveTo(const char* body, const char* volume) {
    // A null volume parks the body at (-20, 0, 0), which counts as leaving wherever it stood.
    // Going straight from one volume to another reports the leave and the entry in the same step.
    t.obj(body).setPosition(volume ? t.obj(volume).position() : Vec3(-20, 0, 0));
    t.frames(1, kDt);
  }
  game::GameStart1& rescue(const char* volume) { return t.get<game::GameStart1>(volume); }
  // Reads one instance's exact remaining seconds through reflection. label() gives only the whole
  // number on screen, which hides the fraction.
  float left(const char* volume) {
    auto* info = t->registry().find<game::GameStart1>();
    return info->findField("currntTime")->write(rescue(volume)).get<float>();
  }
  std::string label() { return t.get<eng::Text>("Canvas/Time").text; }
  // Asks about the whole parent chain, so an object under a hidden parent counts as not shown.
  // Destroyed objects are checked with findPath instead, which gives null for them.
  bool shown(const char* path) { return t.obj(path).activeInHierarchy(); }
  bool footsteps() { return t.get<game::CharacterFootsteps>("Mard").footsSoundActive; }
  bool meshOn(const char* path) { return t.get<eng::Renderer>(path).enabled(); }
  bool colliderOn(const char* path) { return t.get<eng::BoxCollider>(path).enabled(); }
  bool failed() { return shown("Canvas/MissionFailed"); }

  // Swims out, reaches the girl and brings her to the shore marker.
  void rescueTheGirl() {
    // The wait must outlast the 0.9 s swap that follows the reach: only then is Punkt2's collider
    // on and the girl carried, so an earlier move would hand nobody over.
    moveTo("Mard", "Reach");
    runTo(t->time().time() + 1.0);
    moveTo("Mard", "Punkt2");
  }
};

TEST_F(GameStart1Test, StartUpAndTheOpeningChainOnTime) {
  EXPECT_EQ(state(t, "Mard"), "Sitting Idle (1)");
  EXPECT_EQ(state(t, "Girl"), "Xextve");
  EXPECT_FALSE(t.get<eng::FollowCamera>("MardCam").enabled());
  EXPECT_FALSE(shown("Canvas/Controls"));

  runTo(14.95);
  EXPECT_FALSE(shown("Canvas/Text1"));
  runTo(15.05);  // the girl falls in
  EXPECT_TRUE(shown("Canvas/Text1"));
  EXPECT_TRUE(t.get<eng::AudioSource>("ActionMusic").isPlaying());
  EXPECT_FALSE(param(t, "MardCam", "Dubl2"));
  EXPECT_TRUE(shown("Splashes"));
  EXPECT_TRUE(t.get<eng::AudioSource>("Sounds/Splash").isPlaying());
  EXPECT_TRUE(t.get<eng::AudioSource>("Sounds/Splash").loop());
  EXPECT_TRUE(shown("WaterEffect"));

  // Dropping the reference and removing the object are separate steps: the field is already null
  // here while the text is still in the scene, and it is gone by 20.1 s.
  runTo(19.95);
  EXPECT_NE(t->findPath("Canvas/Text1"), nullptr);
  EXPECT_EQ(rescue("Jump").Text1.get(), nullptr);  // let go at 19 s
  runTo(20.1);
  EXPECT_EQ(t->findPath("Canvas/Text1"), nullptr);
  EXPECT_FALSE(t.get<eng::AudioSource>("Sounds/Splash").isPlaying());
  EXPECT_FALSE(t.get<eng::AudioSource>("Sounds/Splash").loop());
  EXPECT_TRUE(param(t, "MardCam", "Dubl2"));

  runTo(21.15);
  EXPECT_FALSE(shown("Canvas/Start"));
  runTo(21.25);  // the brief
  EXPECT_TRUE(shown("Canvas/Start"));
  EXPECT_FALSE(shown("WaterEffect"));
  EXPECT_EQ(state(t, "Canvas/Time"), "Time Anim");
  EXPECT_TRUE(shown("Canvas/Text2"));
  EXPECT_TRUE(meshOn("Punkt1"));
  // The second text stays for 12 s, from about 21.2 s to 33.2 s.
  runTo(33.15);
  EXPECT_TRUE(shown("Canvas/Text2"));
  runTo(33.25);
  EXPECT_FALSE(shown("Canvas/Text2"));

  // The start control: the player stands up while the camera flies, and gets control 6 s later.
  ASSERT_TRUE(t.get<eng::Button>("Canvas/Start").press());
  EXPECT_FALSE(shown("Canvas/Start"));
  EXPECT_EQ(state(t, "Mard"), "Sitting Idle2");
  EXPECT_EQ(state(t, "MardCam"), "camera Anim 3");
  runTo(t->time().time() + 5.9);
  EXPECT_FALSE(t.get<eng::FollowCamera>("MardCam").enabled());
  runTo(t->time().time() + 0.2);
  EXPECT_TRUE(t.get<eng::FollowCamera>("MardCam").enabled());
  EXPECT_TRUE(shown("Canvas/Controls"));
}

TEST_F(GameStart1Test, CountdownCountsWhileShownAndRestartsAtTwentySeconds) {
  rescue("Jump").StartingTime = 50;  // every instance counts on its own
  runTo(10);
  EXPECT_EQ(label(), "90");
  runTo(19.95);
  EXPECT_EQ(label(), "80");
  runTo(20.1);
  // The count went back to its StartingTime one frame earlier, hence 100 - 0.05. Jump's 50 takes
  // effect only at this restart, which is why the label still read 90 at 10 s.
  EXPECT_NEAR(left("Swim"), 99.95f, 0.01f);
  EXPECT_NEAR(left("Jump"), 49.95f, 0.01f);

  t.obj("Canvas/Time").setActive(false);  // hidden: frozen
  runTo(30);
  EXPECT_NEAR(left("Swim"), 99.95f, 0.01f);
  t.obj("Canvas/Time").setActive(true);
  // Ten seconds shown again take exactly ten off: 99.95 becomes 89.95, and the ten hidden seconds
  // cost nothing.
  runTo(40);
  EXPECT_NEAR(left("Swim"), 89.95f, 0.01f);
}

TEST_F(GameStart1Test, ZeroFailsTheMissionOnEveryFrameAfterAndRetryReloads) {
  // The new limit waits for the restart at 20 s, so zero falls near 25 s and not at 5 s.
  for (const char* v : kVolumes) rescue(v).StartingTime = 5;
  runTo(24.95);
  EXPECT_FALSE(failed());
  // About 0.1 s is left here: the label already reads 0, but failure waits for the count itself to
  // run out.
  EXPECT_EQ(label(), "0");
  runTo(25.05);
  EXPECT_TRUE(failed());
  EXPECT_FALSE(shown("Canvas/Controls"));
  EXPECT_FALSE(t.obj("Canvas/Time").activeSelf());
  EXPECT_TRUE(t.get<eng::Vignette>("MardCam").enabled());

  // Both are switched on by hand to show that the failure is applied again on the next frame, not
  // just once.
  t.obj("Canvas/Controls").setActive(true);
  t.obj("Canvas/Time").setActive(true);
  t.frames(1, kDt);
  EXPECT_FALSE(shown("Canvas/Controls"));
  EXPECT_FALSE(t.obj("Canvas/Time").activeSelf());

  ASSERT_TRUE(t.get<eng::Button>("Canvas/MissionFailed/Retry").press());
  t.frames(1, kDt);
  EXPECT_FALSE(failed());
  // The reloaded scene brings fresh instances, so the limit of 5 written above is gone.
  EXPECT_EQ(left("Jump"), 100.0f);
  int loads = 0;
  for (const auto& e : t->trace().recorded()) loads += e["event"] == "scene loaded" && e.value("scene", "") == "Rescue";
  // One load from SetUp and one from Retry; the trace runs on across the reload.
  EXPECT_EQ(loads, 2);
}

TEST_F(GameStart1Test, OtherTagsChangeNothingAndAnyLeaveClearsTheSwim) {
  // Switched on by hand so that the stranger's entry there is reported without a rescue first.
  t.get<eng::BoxCollider>("Punkt2").setEnabled(true);
  for (const char* v : kVolumes) {
    SCOPED_TRACE(v);
    moveTo("Stranger", v);
    EXPECT_FALSE(param(t, "Mard", "IsJumping"));
    EXPECT_FALSE(param(t, "Mard", "Swiming"));
    EXPECT_TRUE(shown("Box"));
    EXPECT_EQ(t.get<eng::CapsuleCollider>("Mard").height, 1.8f);
    EXPECT_TRUE(colliderOn("Reach"));
    EXPECT_TRUE(shown("Canvas/Time"));
    // A delayed call would not have changed anything visible yet, so each instance is asked
    // whether one is pending.
    for (const char* w : kVolumes) EXPECT_FALSE(rescue(w).isInvoking("func3"));
  }
  moveTo("Stranger", nullptr);

  moveTo("Mard", "Swim");
  EXPECT_TRUE(param(t, "Mard", "Swiming"));
  EXPECT_FALSE(footsteps());
  // Mard stays inside Swim throughout, so what changes next comes from the stranger alone.
  moveTo("Stranger", "Swim");
  moveTo("Stranger", nullptr);  // someone else leaves: the swim is cleared, footsteps stay off
  EXPECT_FALSE(param(t, "Mard", "Swiming"));
  EXPECT_FALSE(footsteps());
  moveTo("Mard", nullptr);
  EXPECT_TRUE(footsteps());
}

TEST_F(GameStart1Test, JumpThenSwim) {
  // Early enough that the splash and water effect below come from the jump, not from the opening
  // chain, which starts them at 15 s.
  runTo(1);
  moveTo("Mard", "Jump");
  EXPECT_TRUE(param(t, "Mard", "IsJumping"));
  EXPECT_FALSE(shown("Water"));
  runTo(t->time().time() + 1.0);
  EXPECT_EQ(state(t, "Blur"), "BlurEffect");
  EXPECT_TRUE(shown("Water"));
  EXPECT_TRUE(t.get<eng::AudioSource>("Sounds/Splash").isPlaying());
  EXPECT_TRUE(shown("WaterEffect"));

  moveTo("Mard", "Swim");  // leaving the jump clears it
  EXPECT_FALSE(param(t, "Mard", "IsJumping"));
  EXPECT_TRUE(param(t, "Mard", "Swiming"));
  EXPECT_EQ(t.get<eng::CapsuleCollider>("Mard").height, 1.2f);
  EXPECT_FALSE(footsteps());
  EXPECT_FALSE(shown("Box"));
}

// The volume's own collider is off for 0.9 s; switched on again under the player, it reports a new
// entry, but with the girl taken there is nothing to hand over: one fade, and no errors.
TEST_F(GameStart1Test, ReachingTheGirlSwapsHerForTheCarriedOneOncePerReach) {
  // By now the opening chain has shown Splashes and Punkt1's mesh, so finding them off later is
  // the work of the reach.
  runTo(22);
  moveTo("Mard", "Reach");
  const double reached = t->time().time();
  EXPECT_FALSE(colliderOn("Reach"));
  EXPECT_EQ(state(t, "Fade"), "Mtecucich 0");
  runTo(reached + 0.85);
  EXPECT_NE(t->findPath("Girl"), nullptr);
  runTo(reached + 0.95);
  EXPECT_EQ(t->findPath("Girl"), nullptr);
  EXPECT_FALSE(meshOn("Punkt1"));
  EXPECT_FALSE(shown("Splashes"));
  EXPECT_TRUE(meshOn("Punkt2"));
  EXPECT_TRUE(colliderOn("Punkt2"));
  EXPECT_TRUE(shown("Mard/Carried Girl"));

  // Leaves over two seconds after the collider returns, enough for a second fade to show up if the
  // renewed entry started one.
  runTo(reached + 3.0);
  EXPECT_EQ(playedAt(t, "Fade", "Mtecucich 0").size(), 1u);
  EXPECT_TRUE(colliderOn("Reach"));
  EXPECT_EQ(t->log().count("Missing reference"), 0u);
  moveTo("Mard", nullptr);
  moveTo("Mard", "Reach");
  runTo(t->time().time() + 1.0);
  EXPECT_EQ(playedAt(t, "Fade", "Mtecucich 0").size(), 1u);
}

TEST_F(GameStart1Test, AshoreFreezesTheCountdownAndLeavesAfterAnInterstitial) {
  runTo(25);
  rescueTheGirl();
  const double ashore = t->time().time();
  EXPECT_TRUE(t.get<eng::AudioSource>("Sounds/Help").isPlaying());
  EXPECT_EQ(state(t, "ActionMusic"), "Fade Out");
  EXPECT_FALSE(shown("Canvas/Time"));
  EXPECT_EQ(state(t, "Fade"), "Mtecucich");
  // The path has changed from Mard to Shore: the carried girl was moved to a new parent, not
  // replaced by name under the player.
  eng::SceneObject& girl = t.obj("Shore/Carried Girl");  // now beside the target
  EXPECT_EQ(state(t, "Shore/Carried Girl"), "girl_idle2");
  // Compared as rotations because different Euler angles can describe the same turn; -180.683
  // degrees, for one, equals 179.317.
  EXPECT_TRUE(eng::sameRotation(girl.rotation(), eng::quatFromEuler({-180.683f, 141.4f, -179.081f})));
  EXPECT_LT(glm::distance(girl.position(), t.obj("Shore/Target").position()), 1e-4f);
  EXPECT_FALSE(t.get<eng::FollowCamera>("MardCam").enabled());
  EXPECT_EQ(state(t, "MardCam"), "Camera anim 4");
  EXPECT_EQ(t.obj("Mard").position(), Vec3(1112.75f, 20.10424f, 564.44f));
  EXPECT_TRUE(eng::sameRotation(t.obj("Mard").rotation(), eng::quatFromEuler({0.0f, 118.856f, 0.0f})));
  EXPECT_TRUE(shown("Canvas/Text3"));
  EXPECT_FALSE(colliderOn("Punkt2"));
  EXPECT_FALSE(meshOn("Punkt2"));
  EXPECT_EQ(rescue("Punkt2").Girl.get(), nullptr);
  EXPECT_FALSE(shown("Canvas/Controls"));
  const std::string frozen = label();
  const float remaining = left("Punkt2");

  runTo(ashore + 6.1);
  EXPECT_EQ(t->findPath("Canvas/Text3"), nullptr);
  runTo(ashore + 14.9);
  EXPECT_FALSE(shown("Canvas/Kestrova"));
  runTo(ashore + 15.1);
  EXPECT_TRUE(shown("Canvas/Kestrova"));
  // Restarted at about 20 s with 100 s to go, a running count would have hit zero near 120 s.
  runTo(130);  // past the time limit: no failure, the display stands still
  EXPECT_FALSE(failed());
  EXPECT_EQ(label(), frozen);
  EXPECT_EQ(left("Punkt2"), remaining);

  ASSERT_TRUE(t.get<eng::Button>("Canvas/Kestrova").press());
  EXPECT_EQ(t->store().getInt("FirstScene", 0), 1);
  EXPECT_EQ(state(t, "Fade"), "Mtecucich 1");
  EXPECT_FALSE(shown("Canvas/Kestrova"));
  const double left_at = t->time().time();
  runTo(left_at + 2.9);
  EXPECT_EQ(t->scenes().active()->name(), "Rescue");
  // Four frames add 0.2 s, from 2.9 s to 3.1 s after the press, which brackets the scene change at
  // about 3 s.
  t.frames(4, kDt);
  EXPECT_EQ(t->scenes().active()->name(), "Depi Tun");
  int shownAds = 0;
  for (const auto& e : t->trace().recorded()) shownAds += e["event"] == "ad event" && e["name"] == "interstitial_shown";
  // Counted over the whole run, so this also rules out an advertisement before the button was
  // pressed.
  EXPECT_EQ(shownAds, 1);
}

}  // namespace
