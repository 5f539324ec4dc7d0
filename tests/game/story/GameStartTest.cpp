// The city's opening: first and later visits, the fade and the hand-over on game time, the skip.
#include <gtest/gtest.h>

#include "engine/kits/FollowCamera.h"
#include "engine/math/Euler.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/ui/Controls.h"
#include "game/story/GameStart.h"
#include "tests/game/story/RescueFixture.h"

using rescuetest::playedAt;
using testsupport::TestRuntime;

namespace {

constexpr double kDt = 0.05;

struct GameStartTest : ::testing::Test {
  TestRuntime t{rescuetest::options()};

  // Kept out of SetUp because one test has to fill the store before the scene starts and another
  // opens the scene twice.
  void open() {
    ASSERT_TRUE(t->scenes().loadNow("Opening"));
    t.frames(1, kDt);
  }
  // Frames of kDt until the game clock reads `seconds`.
  void runTo(double seconds) {
    // Bounded: an advertisement on screen stops the game clock.
    for (int i = 0; i < 4000 && t->time().time() + kDt / 2 < seconds; ++i) t.frames(1, kDt);
  }
  eng::SceneObject* camera() { return t->findPath("MardCam"); }
  // The lookup starts at the root, so it gives null while the camera is still Bench/MardCam.
  // Finding it means the hand-over has detached it.
  bool handedOver() { return camera() != nullptr; }

  void expectHandedOver() {
    // A failure here leaves the helper before the null camera is dereferenced below.
    ASSERT_TRUE(handedOver()) << "the camera is still below the bench";
    eng::SceneObject& cam = *camera();
    EXPECT_EQ(cam.parent(), nullptr);
    EXPECT_TRUE(eng::sameRotation(cam.rotation(), eng::quatFromEuler({6.114f, -23.839f, 0.003f})));
    EXPECT_TRUE(cam.getComponent<eng::FollowCamera>()->enabled());
    EXPECT_TRUE(cam.getComponent<eng::Camera>()->enabled());
    EXPECT_FALSE(cam.getComponent<eng::Animator>()->enabled());
    EXPECT_EQ(rescuetest::state(t, "Bench/Boy"), "Grounded");
    EXPECT_EQ(rescuetest::state(t, "Bench/Girl"), "Girl xar@");
    EXPECT_EQ(t.obj("Bench/Girl").position(), Vec3(-6.74f, -1.205f, 4.152f));
    EXPECT_EQ(t.obj("Bench/Boy").position(), Vec3(7.750151f, -1.2658f, -4.08358f));
    EXPECT_EQ(t.get<eng::CapsuleCollider>("Bench/Boy").center, Vec3(0.0f, 0.8f, 0.0f));
    EXPECT_FALSE(t.get<eng::Rigidbody>("Bench/Boy").isKinematic);
    for (const char* shown : {"Canvas/Txt", "JriDzen", "FoniDzen", "Canvas/Controls"})
      EXPECT_TRUE(t.obj(shown).activeInHierarchy()) << shown;
    // activeSelf shows that the object itself was switched off, not just one of its parents.
    for (const char* hidden : {"Canvas/Skip", "Shor"}) EXPECT_FALSE(t.obj(hidden).activeSelf()) << hidden;
    EXPECT_EQ(t->findPath("Xar"), nullptr);
  }
  using Vec3 = eng::Vec3;
};

// A delayed call runs in the first frame whose clock has reached its time.
void expectDue(double at, double due) {
  // For a call due at 34.9 this accepts 34.899 up to 34.951: one frame of 0.05, with a millisecond
  // at each end for rounding.
  EXPECT_GE(at, due - 1e-3);
  EXPECT_LT(at, due + kDt + 1e-3);
}

TEST_F(GameStartTest, FirstVisitPlaysTheOpeningThenFadesAndHandsOver) {
  open();
  EXPECT_EQ(t->store().getInt("StartSave", 0), 1);
  EXPECT_EQ(t->store().getInt("FirstTime", 0), 1);  // written at once: leaving now still counts
  EXPECT_EQ(rescuetest::state(t, "Bench/Boy"), "Sitting");
  EXPECT_EQ(rescuetest::state(t, "Bench/Girl"), "Girl xar@ 1");
  EXPECT_FALSE(t.get<eng::FollowCamera>("Bench/MardCam").enabled());

  runTo(34.85);
  EXPECT_TRUE(playedAt(t, "Fade", "Mtecucich 0").empty());
  EXPECT_TRUE(t.obj("Canvas/Skip").activeSelf());
  // The fade is due at 34.9 and the hand-over at 35.4, so at 35.35 the first has happened and the
  // second has not.
  runTo(35.35);
  ASSERT_EQ(playedAt(t, "Fade", "Mtecucich 0").size(), 1u);
  expectDue(playedAt(t, "Fade", "Mtecucich 0")[0], 34.9);
  EXPECT_FALSE(handedOver());
  runTo(35.45);
  expectHandedOver();
  EXPECT_EQ(playedAt(t, "Bench/Boy", "Grounded").size(), 1u);
}

TEST_F(GameStartTest, LaterVisitHandsOverOnTheFirstFrameWithNothingPending) {
  t->store().setInt("FirstTime", 1);
  // Starts from 2 so that the 1 read back below has to be written by this visit.
  t->store().setInt("StartSave", 2);
  open();
  expectHandedOver();
  EXPECT_EQ(t->store().getInt("StartSave", 0), 1);
  EXPECT_TRUE(playedAt(t, "Bench/Boy", "Sitting").empty());
  auto& opening = t.get<game::GameStart>("Opening");
  EXPECT_FALSE(opening.isInvoking("func3"));
  EXPECT_FALSE(opening.isInvoking("func4"));
  // Runs past 35.4 s, where a first visit hands over, so a fade that was still scheduled would be
  // on the trace by now.
  runTo(36);
  EXPECT_TRUE(playedAt(t, "Fade", "Mtecucich 0").empty());
}

TEST_F(GameStartTest, LeavingDuringTheOpeningStillCountsItAsSeen) {
  open();
  runTo(5);
  ASSERT_TRUE(t->scenes().loadNow("Depi Tun"));
  t.frames(1, kDt);
  // The runtime is the same, so the store still holds the FirstTime written on the first visit's
  // opening frame, although that visit stopped at 5 s, far short of the end.
  open();
  expectHandedOver();
}

// The skip leaves the opening's calls in place: the fade and the hand-over come again.
TEST_F(GameStartTest, SkipAtTenSecondsHandsOverThenAgainAtTheOpeningsEnd) {
  open();
  runTo(10);
  ASSERT_TRUE(t.get<eng::Button>("Canvas/Skip").press());
  EXPECT_EQ(playedAt(t, "Fade", "Mtecucich 0").size(), 1u);
  // After a skip the hand-over comes 0.2 s behind the fade, at 10.2, and not the 0.5 s that
  // separates the two in the full opening.
  runTo(10.15);
  EXPECT_FALSE(handedOver());
  runTo(10.25);
  expectHandedOver();

  t.obj("Bench/Boy").setPosition({0, 0, 0});  // the player walks off
  runTo(35.45);
  const auto fades = playedAt(t, "Fade", "Mtecucich 0");
  ASSERT_EQ(fades.size(), 2u);
  expectDue(fades[1], 34.9);
  const auto handOvers = playedAt(t, "Bench/Boy", "Grounded");
  ASSERT_EQ(handOvers.size(), 2u);
  expectDue(handOvers[0], 10.2);
  expectDue(handOvers[1], 35.4);
  expectHandedOver();  // the player is put back at the hand-over spot
  // The second hand-over meets a camera that is already detached and finds Xar already gone, and
  // it must get through without logging a warning or an error.
  for (const auto& line : t->log().lines()) EXPECT_EQ(line.level, eng::LogLevel::Info) << line.text;
}

}  // namespace
