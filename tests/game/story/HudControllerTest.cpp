// The home-coming: its seven volumes entered by a walker tagged "dambul", the two carries of the
// player's body, the final cut and the hand-over to the next scene.
#include <gtest/gtest.h>

#include "engine/ads/AdNetwork.h"
#include "engine/anim/Animator.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Controls.h"
#include "engine/ui/MarkerHud.h"
#include "engine/ui/TimelineDirector.h"
#include "game/camera/CharacterFootsteps.h"
#include "game/story/HudController.h"
#include "game/story/Timeing.h"
#include "tests/game/story/HomeFixture.h"

using hometest::field;
using hometest::mark;
using hometest::seen;
using testsupport::TestRuntime;
using Lines = std::vector<std::string>;

namespace {

struct HomeComing : ::testing::Test {
  TestRuntime t{hometest::options()};

  void SetUp() override {
    ASSERT_TRUE(t->scenes().loadNow("Home"));
    t.run(1.0);  // the ad network is up and has an interstitial
    // At scale 1 a second given to run() is a second of game time, so delays can be checked
    // directly. The slow-motion test divides by the scale instead.
    t->time().setTimeScale(1.0f);
  }

  std::string volume(int n) { return "Way/Volume" + std::to_string(n); }
  game::HudController& hud(int n) { return t.get<game::HudController>(volume(n)); }
  eng::Vec3 volumeAt(int n) { return t.obj(volume(n)).position(); }
  // The move runs two frames of 1/60 s, so up to about 0.03 s of a delay has gone by when this
  // returns.
  void enter(int n, const char* who = "Walker") { hometest::moveTo(t, who, volumeAt(n)); }
  // (-100, 0, 0) is also where the walker starts, clear of the volumes.
  void leave(const char* who = "Walker") { hometest::moveTo(t, who, {-100, 0, 0}); }

  eng::Animator& anim(const char* path) { return t.get<eng::Animator>(path); }
  eng::MarkerHud& markers() { return t.get<eng::MarkerHud>("Hud"); }
  eng::Rigidbody& body() { return t.get<eng::Rigidbody>("Body"); }
  bool capsuleOn() { return t.get<eng::CapsuleCollider>("Body").enabled(); }
  bool active(const std::string& path) { return t.obj(path).activeInHierarchy(); }
  bool footsteps() { return t.get<game::CharacterFootsteps>("Girl").footsSoundActive; }
  // The flags are private script state: the dive's carry sets isClicked and the jump's carry sets
  // isClicked2.
  bool carrying(int n, const char* flag = "isClicked") { return field<bool>(hud(n), flag); }
  void placeTarget(eng::Vec3 p) { t.obj("Target").setPosition(p); }
};

}  // namespace

TEST_F(HomeComing, SceneStartHidesMarkersZeroAndTwoAndTarget1SwapsOneForZero) {
  EXPECT_TRUE(markers().isHidden(0));
  EXPECT_FALSE(markers().isHidden(1));
  EXPECT_TRUE(markers().isHidden(2));
  EXPECT_FLOAT_EQ(hud(1).speed, 5.0f);

  t->call(hud(1), "target1");
  EXPECT_FALSE(markers().isHidden(0));
  EXPECT_TRUE(markers().isHidden(1));
}

TEST_F(HomeComing, OnlyTheCharacterTaggedDambulSetsOffAVolume) {
  for (int n = 1; n <= 7; ++n) {
    SCOPED_TRACE(n);
    // The trace is marked before the entry and read after more than 2 s, so effects delayed by a
    // second, as on volumes 1 and 3, would be caught too.
    const std::size_t from = mark(t);
    enter(n, "Stranger");
    t.run(2.0);
    leave("Stranger");
    EXPECT_EQ(seen(t, from), Lines{});
    EXPECT_TRUE(t.get<eng::BoxCollider>(volume(n)).enabled());
  }
}

TEST_F(HomeComing, FirstVolumeFadesShowsTheCameraThenStartsTheFilm) {
  enter(1);
  EXPECT_EQ(anim("Fade").currentState(), "Mtecucich 0");
  EXPECT_TRUE(active("CutCamera"));
  EXPECT_FALSE(active("Timeline"));
  // 0.9 s and then 0.2 s more put the checks on either side of the one-second delay before the
  // film.
  t.run(0.9);
  EXPECT_FALSE(active("Timeline"));
  t.run(0.2);
  EXPECT_TRUE(active("Timeline"));
  EXPECT_EQ(anim("Girl").currentState(), "DzukGnal");
}

TEST_F(HomeComing, DiveCarriesTheBodyFromOneSecondOnAndLandsExactlyOnTheTarget) {
  placeTarget({1.03f, 0.0f, 10.0f});  // 10 steps of 0.1 and a last one of 0.03
  enter(2);
  EXPECT_TRUE(anim("Girl").getBool("IsJumping"));
  EXPECT_TRUE(anim("Girl").getBool("Swiming"));
  EXPECT_FALSE(footsteps());
  EXPECT_TRUE(body().isKinematic);
  EXPECT_FALSE(capsuleOn());
  EXPECT_FALSE(t.get<eng::BoxCollider>(volume(2)).enabled());

  t.run(0.9);
  EXPECT_FALSE(carrying(2));
  EXPECT_EQ(t.obj("Body").position(), eng::Vec3(0, 0, 10));
  // The target is 11 steps away, 0.22 s at 0.02 s a step, so the body arrives about 1.22 s after
  // the entry. The flag is still set at 1.4 s because arriving does not end the carry.
  t.run(0.5);
  EXPECT_TRUE(carrying(2));
  EXPECT_EQ(t.obj("Body").position(), eng::Vec3(1.03f, 0.0f, 10.0f));  // exactly, no overshoot
}

// The carry ends 1.9 s after it began, reached or not; the end calls it piled up go on for about
// as long again.
TEST_F(HomeComing, CarryEndsAfterItsTimeEvenWhenTheBodyCannotMove) {
  for (float speed : {5.0f, 0.0f}) {
    SCOPED_TRACE(speed);
    t.obj("Body").setPosition({0, 0, 10});
    // Out of reach on purpose: 1.9 s at speed 5 covers 9.5 of the 50 units, so only time can end
    // the carry.
    placeTarget({50, 0, 10});
    hud(2).speed = speed;
    // The dive switches its own volume off, so each row has to arm it again. The walker is moved
    // away before the next frame runs, so this alone reports no entry.
    t.get<eng::BoxCollider>(volume(2)).setEnabled(true);
    leave();
    t.run(6.0);  // earlier rows' end calls are over
    enter(2);
    // The carry begins 1 s after the entry and ends at about 2.9 s, between the checks at 2.8 and
    // 3.1.
    t.run(2.8);
    EXPECT_TRUE(carrying(2));
    EXPECT_TRUE(body().isKinematic);
    t.run(0.3);
    EXPECT_FALSE(carrying(2));
    EXPECT_FALSE(body().isKinematic);
    EXPECT_TRUE(capsuleOn());
    EXPECT_NEAR(t.obj("Body").position().x, speed * 1.9f, 0.11f);
    // Calls queued up to the last carry step, at about 2.9 s, come due up to 1.9 s later, around
    // 4.8 s. Some are therefore still pending at 3.1 s and none at 5.1 s.
    EXPECT_TRUE(hud(2).isInvoking("func3"));
    t.run(2.0);
    EXPECT_FALSE(hud(2).isInvoking("func3"));
  }
}

// Re-entering the dive volume while the first carry's end calls are still pending: the first of
// them ends the new carry at once. Once they are over, a new carry runs its full time.
TEST_F(HomeComing, PendingEndCallsCutALaterCarryShort) {
  struct Row {
    // Counted from the first entry, the old end calls run out at around 4.8 s. Re-entering after
    // 0.3 s starts the new carry near 4.4 s, so it is cut off within 0.25 units. After 2.5 s it
    // starts near 6.6 s and covers about 5 * 1.9 = 9.5.
    double reenterAfter;  // seconds after the first carry ended
    float minMoved, maxMoved;
  } rows[] = {{0.3, 0.0f, 0.25f}, {2.5, 9.3f, 9.7f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.reenterAfter);
    t.obj("Body").setPosition({0, 0, 10});
    placeTarget({100, 0, 10});
    t.get<eng::BoxCollider>(volume(2)).setEnabled(true);
    leave();
    t.run(6.0);
    enter(2);
    t.run(3.0);
    ASSERT_FALSE(carrying(2));

    // The level's film arms the volume again.
    leave();
    // Armed only once the walker has left, so that the second dive is started by the entry below
    // and not by this line.
    t.get<eng::BoxCollider>(volume(2)).setEnabled(true);
    t.run(r.reenterAfter);
    // The body stays where the first carry left it, so the second one is measured as a difference.
    const float before = t.obj("Body").position().x;
    enter(2);
    t.run(3.0);
    const float moved = t.obj("Body").position().x - before;
    EXPECT_GE(moved, r.minMoved);
    EXPECT_LE(moved, r.maxMoved);
  }
}

TEST_F(HomeComing, ThirdVolumeSwapsTheBodyForTheGirlASecondLater) {
  enter(3);
  EXPECT_EQ(anim("Fade").currentState(), "Mtecucich 0");
  // Marked after the entry, so the fade is not in the list below. The list is compared in order,
  // not just by content.
  const std::size_t from = mark(t);
  t.run(1.1);
  EXPECT_EQ(seen(t, from), (Lines{"shown Timeline", "hidden Body", "marker hidden 0", "marker hidden 1",
                                  "marker shown 2"}));
  EXPECT_FALSE(active("Body"));
  EXPECT_TRUE(active("Girl"));
  EXPECT_FALSE(markers().isHidden(2));
}

TEST_F(HomeComing, WaterShowsTheControlsAndLeavingItEndsTheSwim) {
  enter(2);  // swimming, footsteps off
  leave();
  enter(4);
  EXPECT_TRUE(active("Timeline"));
  EXPECT_TRUE(active("Controls"));

  // Someone else leaving changes nothing.
  enter(4, "Stranger");
  leave("Stranger");
  EXPECT_TRUE(active("Controls"));
  EXPECT_TRUE(anim("Girl").getBool("Swiming"));

  leave();
  EXPECT_FALSE(anim("Girl").getBool("Swiming"));
  EXPECT_FALSE(anim("Girl").getBool("IsJumping"));
  EXPECT_TRUE(footsteps());
  EXPECT_FALSE(active("Controls"));
}

TEST_F(HomeComing, JumpRunsInSlowMotionAndTheSecondCarryRestoresNormalSpeed) {
  // Too far to reach: 2.4 s at speed 5 is 12 units, so the distance covered tells how long the
  // carry lasted.
  placeTarget({100, 0, 10});
  enter(5);
  EXPECT_TRUE(anim("Girl").getBool("Jumping"));
  EXPECT_TRUE(active("Timeline"));
  EXPECT_FLOAT_EQ(t->time().timeScale(), 0.4f);
  EXPECT_EQ(anim("Fade").currentState(), "Jartvel");
  EXPECT_TRUE(body().isKinematic);
  EXPECT_TRUE(capsuleOn());  // unlike the dive
  EXPECT_FALSE(t.get<eng::BoxCollider>(volume(5)).enabled());

  // Game time runs at 0.4: 0.2 s to the start, 2.4 s of carrying.
  t.run(0.3 / 0.4);
  // Running 0.3 / 0.4 = 0.75 s gives 0.3 s of game time, past the start at 0.2. The next stretch
  // brings it to 2.5, just short of the end at 2.6, and the last one to 2.7.
  EXPECT_TRUE(carrying(5, "isClicked2"));
  t.run(2.2 / 0.4);
  EXPECT_TRUE(carrying(5, "isClicked2"));
  EXPECT_TRUE(anim("Girl").getBool("Jumping"));
  t.run(0.2 / 0.4);
  EXPECT_FALSE(carrying(5, "isClicked2"));
  EXPECT_FALSE(anim("Girl").getBool("Jumping"));
  EXPECT_FLOAT_EQ(t->time().timeScale(), 1.3f);
  EXPECT_FALSE(body().isKinematic);
  EXPECT_NEAR(t.obj("Body").position().x, 5.0f * 2.4f, 0.11f);
}

TEST_F(HomeComing, ArrivalFadesThenTheFinalCutSeatsBothAndAsksForAnInterstitial) {
  // These three lines give the cut something to undo: a running countdown, a disabled animator and
  // visible controls. Objects that are hidden already would leave no line in the trace.
  t.get<game::Timeing>("Countdown").StartMission();
  t.get<eng::Animator>("Girl").setEnabled(false);
  t.obj("Controls").setActive(true);
  enter(6);
  EXPECT_EQ(anim("Fade").currentState(), "Mtecucich 0");
  EXPECT_EQ(anim("Music").currentState(), "SoundMinus");

  const std::size_t from = mark(t);
  t.run(1.05);
  // The girl's animator is on again before she is told to sit.
  EXPECT_EQ(seen(t, from), (Lines{"played Girl Idle", "played Body Sitting", "played Girl Sitting Idle",
                                  "hidden Way/Volume6", "hidden Controls", "shown CutCamera",
                                  "played CutCamera Idle", "played CutCamera Camera avart", "marker hidden 2",
                                  "played TimeCanvas/Time New State", "hidden TimeCanvas/Time",
                                  "interstitial asked", "time scale 0.000000"}));
  EXPECT_EQ(t.obj("Body").position(), eng::Vec3(1101.496f, 19.932f, 592.713f));
  EXPECT_TRUE(eng::sameRotation(t.obj("Body").localRotation(), eng::quatFromEuler({0, 353.65f, 0})));
  EXPECT_TRUE(body().isKinematic);
  EXPECT_EQ(t.obj("Way/Girl").parent(), &t.obj("Way"));
  EXPECT_EQ(t.obj("Way/Girl").position(), eng::Vec3(1101.79f, 20.24834f, 593.9741f));
  EXPECT_TRUE(eng::sameRotation(t.obj("Way/Girl").localRotation(),
                                eng::quatFromEuler({-182.374f, 268.637f, -164.322f})));
  EXPECT_TRUE(active("Way/Girl"));
  EXPECT_FALSE(active("Way/Volume6"));

  // The blur clears 15 s later; the advertisement holds time while it is on screen.
  t.run(5.0);
  EXPECT_EQ(anim("Blur").currentState(), "Blurred");
  ASSERT_EQ(eng::AdNetwork::of(t.rt())->closeAd(), "");
  // The 5 s spent behind the advertisement do not count towards the 15, because the time scale is
  // 0 then. The wait goes on from the moment it is closed.
  t.run(14.7);
  EXPECT_EQ(anim("Blur").currentState(), "Blurred");
  t.run(0.3);
  EXPECT_EQ(anim("Blur").currentState(), "BlurEffectMinus");
}

TEST_F(HomeComing, LastVolumeEndsTheCountdownAndSlowsTime) {
  t.get<game::Timeing>("Countdown").StartMission();
  enter(4);
  ASSERT_TRUE(active("Controls"));
  enter(7);
  EXPECT_TRUE(active("Timeline"));
  EXPECT_FALSE(active("TimeCanvas/Time"));
  EXPECT_FALSE(active("Controls"));
  EXPECT_FLOAT_EQ(t->time().timeScale(), 0.4f);
}

TEST_F(HomeComing, NextLevelSavesTheRaceAndOpensDepiCityFourSecondsLater) {
  ASSERT_TRUE(t.get<eng::Button>("Next").press());
  EXPECT_EQ(t->store().getInt("StartSave"), 1);
  EXPECT_TRUE(t->store().hasKey("Race"));
  EXPECT_EQ(t->store().getString("Race"), "");
  EXPECT_EQ(anim("Fade").currentState(), "Mtecucich 1");
  t.run(3.9);
  EXPECT_EQ(t->scenes().active()->name(), "Home");
  t.run(0.2);
  EXPECT_EQ(t->scenes().active()->name(), "Depi City");
}

TEST_F(HomeComing, ReloadOpensTheSceneAgainAtNormalSpeed) {
  enter(4);
  ASSERT_TRUE(active("Controls"));
  // Slowed by hand so that the 1.3 read after the press has to come from the button.
  t->time().setTimeScale(0.4f);
  ASSERT_TRUE(t.get<eng::Button>("Again").press());
  EXPECT_FLOAT_EQ(t->time().timeScale(), 1.3f);
  t.frames(2);
  EXPECT_EQ(t->scenes().active()->name(), "Home");
  EXPECT_FALSE(active("Controls"));
  // The walker was last placed in volume 4, so finding it at its starting position shows that the
  // scene was built anew.
  EXPECT_EQ(t.obj("Walker").position(), eng::Vec3(-100, 0, 0));
}

TEST_F(HomeComing, SkipJumpsThePlayingFilmToTwentySeconds) {
  enter(4);
  t.run(2.0);
  auto& film = t.get<eng::TimelineDirector>("Timeline");
  ASSERT_TRUE(film.isPlaying());
  ASSERT_TRUE(t.get<eng::Button>("Skip").press());
  // No frame runs between the press and this read, so the time is exact. The later check allows a
  // little more than one frame of 1/60 s.
  EXPECT_DOUBLE_EQ(film.getTime(), 20.0);
  t.run(1.0);
  EXPECT_TRUE(film.isPlaying());
  EXPECT_NEAR(film.getTime(), 21.0, 0.02);
}
