// The story's side characters: Diana's walk and the called runner on the navigation mesh with both
// sides of their distance boundaries, the prompts, the pizza gait, the girl woken by the player,
// the swimming area and the prop that reacts to hits.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/camera/CharacterFootsteps.h"
#include "game/story/CatCall.h"
#include "game/story/DianchoWalk.h"
#include "game/story/Pizza.h"
#include "tests/game/story/HomeFixture.h"

using hometest::field;
using hometest::moveTo;
using testsupport::TestRuntime;

namespace {

// Where the runner is put once it is close to its target, wherever the target stands. The tests
// compare it exactly, since the position is assigned and not reached by walking.
const eng::Vec3 kRunnerEnd{1051.777f, 17.61744f, 446.9494f};

// Every test gets a new runtime with the Characters scene loaded and one frame run, so start-up
// has finished before the test body begins. Tests that go through a table build a further runtime
// for each row.
struct SideCharacters : ::testing::Test {
  TestRuntime t{hometest::options()};

  void SetUp() override {
    ASSERT_TRUE(t->scenes().loadNow("Characters"));
    t.frames(1);
  }

  eng::Animator& anim(const char* path) { return t.get<eng::Animator>(path); }
  // Takes the parents into account: an object that is active itself but sits under an inactive
  // parent counts as inactive.
  bool active(const char* path) { return t.obj(path).activeInHierarchy(); }
  template <class Script>
  void call(const char* path, const char* op) {
    // A fatal assertion in a helper ends the helper and not the test that called it, so the lines
    // after a failed call still run.
    ASSERT_TRUE(t->call(t.get<Script>(path), op)) << op;
  }
};

}  // namespace

// --- DianchoWalk -------------------------------------------------------------------------------

TEST_F(SideCharacters, DianaWalksToHerTargetOnTheMeshAndTurnsIdleNearIt) {
  call<game::DianchoWalk>("Diana", "DiannaWaking");
  auto& agent = t.get<eng::NavMeshAgent>("Diana");
  EXPECT_TRUE(agent.hasPath());
  t.run(1.0);
  EXPECT_GT(t.obj("Diana").position().x, -18.5f);
  // The parameter stays false while she walks and turns true on arrival.
  EXPECT_FALSE(anim("Diana").getBool("Walk&Idle"));

  // She follows a target that moves.
  t.obj("DianaSpot").setPosition({-10, 0, -10});
  // The destination is refreshed from the target's position as the frames go by, so one frame is
  // enough for the move to show.
  t.frames(1);
  EXPECT_NEAR(agent.destination().z, -10.0f, 0.3f);

  t.run(6.0);
  EXPECT_LT(glm::distance(t.obj("Diana").position(), t.obj("DianaSpot").position()), 2.0f);
  EXPECT_TRUE(anim("Diana").getBool("Walk&Idle"));
  // Arrival also clears the flag that the request set, which ends the walk until the next request.
  EXPECT_FALSE(field<bool>(t.get<game::DianchoWalk>("Diana"), "isClicked"));
}

// The comparison is strict: at exactly 2.0 units she keeps walking, at 1.999 she has arrived.
// Standing on the target, at 0, counts as arrived as well.
TEST_F(SideCharacters, DianaStopsOnlyBelowTwoUnits) {
  struct Row {
    float distance;
    bool arrives;
  } rows[] = {{2.5f, false}, {2.0f, false}, {1.999f, true}, {0.0f, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.distance);
    TestRuntime fresh{hometest::options()};
    ASSERT_TRUE(fresh->scenes().loadNow("Characters"));
    fresh.get<eng::NavMeshAgent>("Diana").speed = 0.0f;  // she stands where the row puts her
    fresh.obj("Diana").setPosition({10, 0, -10});
    // The spot lies along x from her place at 10, so the 1.999 row puts it at 11.999.
    fresh.obj("DianaSpot").setPosition({10 + r.distance, 0, -10});
    fresh.frames(1);
    ASSERT_TRUE(fresh->call(fresh.get<game::DianchoWalk>("Diana"), "DiannaWaking"));
    fresh.frames(2);
    EXPECT_EQ(field<bool>(fresh.get<game::DianchoWalk>("Diana"), "isClicked"), !r.arrives);
    EXPECT_EQ(fresh.get<eng::Animator>("Diana").getBool("Walk&Idle"), r.arrives);
  }
}

TEST_F(SideCharacters, DianaIdlesAndDancesOnRequest) {
  // Both values are set to the opposite of what is expected, so the request has to change the
  // state and the parameter to pass.
  anim("Diana").play("Walking");
  anim("Diana").setBool("Walk&Idle", true);
  call<game::DianchoWalk>("Diana", "DiannaWaking2");
  EXPECT_EQ(anim("Diana").currentState(), "girl_idle2");
  EXPECT_FALSE(anim("Diana").getBool("Walk&Idle"));
  call<game::DianchoWalk>("Diana", "DiannaDance");
  EXPECT_TRUE(anim("Diana").getBool("Dance"));
  // She is put back into the walking state first; otherwise the idle state left from above would
  // satisfy the last check.
  anim("Diana").play("Walking");
  call<game::DianchoWalk>("Diana", "WALK");
  EXPECT_EQ(anim("Diana").currentState(), "girl_idle2");
}

// --- CatCall -----------------------------------------------------------------------------------

TEST_F(SideCharacters, RunnerTargetsTheGirlTargetAndHidesItsPrompt) {
  auto& runner = t.get<game::CatCall>("Runner");
  EXPECT_EQ(runner.Player.get(), &t.obj("GirlSpot"));
  EXPECT_FALSE(active("RunnerPrompt"));
  // True means not armed here. func1 clears the flag, and the start of a run sets it again.
  EXPECT_TRUE(field<bool>(runner, "isClicked"));

  moveTo(t, "Stranger", t.obj("Runner").position());
  EXPECT_FALSE(active("RunnerPrompt"));
  moveTo(t, "Walker", t.obj("Runner").position());
  EXPECT_TRUE(active("RunnerPrompt"));
  // The stranger's leaving must not hide the prompt, since the walker is still inside; contacts of
  // other bodies are ignored in both directions.
  moveTo(t, "Stranger", {-100, 0, 10});
  EXPECT_TRUE(active("RunnerPrompt"));
  moveTo(t, "Walker", {-100, 0, 5});
  EXPECT_FALSE(active("RunnerPrompt"));
}

// Up to and including 2 units the runner is pinned even when it was not armed. From 8 units on it
// runs, provided it is armed. Between the two it waits, so 2.01 and 7.99 check the inner edges of
// that band.
TEST_F(SideCharacters, RunnerDistanceBoundaries) {
  struct Row {
    float distance;
    bool armed;
    const char* state;  // after one frame
    bool pinned;
    bool runs;
  } rows[] = {
      {1.5f, false, "Falling", true, false},   {2.0f, false, "Falling", true, false},
      {2.01f, true, "Waiting", false, false},  {7.99f, true, "Waiting", false, false},
      {8.0f, true, "RunFwdStart_R135", false, true}, {8.0f, false, "Waiting", false, false},
      {12.0f, true, "RunFwdStart_R135", false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.distance << (r.armed ? " armed" : ""));
    TestRuntime fresh{hometest::options()};
    ASSERT_TRUE(fresh->scenes().loadNow("Characters"));
    fresh.frames(1);
    auto& runner = fresh.get<game::CatCall>("Runner");
    // With no speed the runner stays where it is put, so the distance in the row still holds when
    // the frame is evaluated.
    fresh.get<eng::NavMeshAgent>("Runner").speed = 0.0f;
    fresh.obj("Runner").setPosition({0, 0, 0});
    fresh.obj("GirlSpot").setPosition({0, 0, r.distance});
    if (r.armed) {
      ASSERT_TRUE(fresh->call(runner, "func1"));
    }
    fresh.frames(1);
    EXPECT_EQ(fresh.get<eng::Animator>("Runner").currentState(), r.state);
    EXPECT_EQ(fresh.obj("Runner").position() == kRunnerEnd, r.pinned);
    EXPECT_EQ(fresh.get<eng::NavMeshAgent>("Runner").enabled(), r.runs);
    // Unarmed rows keep the initial true. Armed at 7.99 the flag stays false, still ready to run;
    // armed at 8.0 the run starts and sets it back to true.
    EXPECT_EQ(field<bool>(runner, "isClicked"), !r.armed || r.runs);
    // Pinning also moves the centre of the capsule, so a changed pose has to be checked together
    // with its collider.
    if (r.pinned) {
      EXPECT_EQ(fresh.get<eng::CapsuleCollider>("Runner").center, eng::Vec3(0, 1.29f, 0));
    }
    if (r.runs) {
      EXPECT_NEAR(fresh.get<eng::NavMeshAgent>("Runner").destination().z, r.distance, 0.3f);
    }
  }
}

// The destination is taken once, when the run starts. This differs from Diana, whose destination
// follows her target.
TEST_F(SideCharacters, ArmedRunnerRunsOnceToTheGirlAndIsPinnedFallingThere) {
  auto& runner = t.get<game::CatCall>("Runner");
  ASSERT_TRUE(t->call(runner, "func1"));
  t.frames(1);
  ASSERT_EQ(anim("Runner").currentState(), "RunFwdStart_R135");

  // The target moving on does not start a second run while this one lasts.
  t.obj("GirlSpot").setPosition({20, 0, 30});
  const std::size_t from = hometest::mark(t);
  t.run(2.0);
  int runsStarted = 0;
  for (const std::string& line : hometest::seen(t, from)) runsStarted += line == "played Runner RunFwdStart_R135";
  EXPECT_EQ(runsStarted, 0);
  // The target now stands at z 30, but the agent still heads for the z of 20 it had at the start.
  EXPECT_NEAR(t.get<eng::NavMeshAgent>("Runner").destination().z, 20.0f, 0.3f);

  // Where the run ends, within 2 units of the target.
  t.obj("GirlSpot").setPosition(t.obj("Runner").position() + eng::Vec3(0, 0, 1.5f));
  t.frames(1);
  EXPECT_EQ(t.obj("Runner").position(), kRunnerEnd);
  EXPECT_EQ(anim("Runner").currentState(), "Falling");
  EXPECT_FALSE(t.get<eng::NavMeshAgent>("Runner").enabled());
}

TEST_F(SideCharacters, RunnerTalksCallsAndPlacesItsTarget) {
  auto& runner = t.get<game::CatCall>("Runner");
  ASSERT_TRUE(t->call(runner, "GirlTalk"));
  EXPECT_TRUE(anim("Runner").getBool("Talk"));
  ASSERT_TRUE(t->call(runner, "myau"));
  EXPECT_TRUE(t.get<eng::AudioSource>("Runner").isPlaying());
  // The target is turned first, so the identity rotation checked below can come only from the
  // operation and not from the scene data.
  t.obj("GirlSpot").setRotation(eng::quatFromEuler({0, 90, 0}));
  ASSERT_TRUE(t->call(runner, "MardTransform"));
  EXPECT_EQ(t.obj("GirlSpot").position(), eng::Vec3(-5.394f, -1.36954f, -2.585f));
  EXPECT_TRUE(eng::sameRotation(t.obj("GirlSpot").rotation(), eng::identityQuat()));
}

// --- Cat_Ad, fartrigger2, Swimming ---------------------------------------------------------------

TEST_F(SideCharacters, PromptShowsWhileThePlayerOnFootIsNear) {
  // The same order of moves as in the runner's prompt test: the stranger is there before, during
  // and after the walker's arrival, and neither its coming nor its going changes the prompt.
  const eng::Vec3 spot = t.obj("AdSpot").position();
  moveTo(t, "Stranger", spot);
  EXPECT_FALSE(active("AdPrompt"));
  moveTo(t, "Walker", spot);
  EXPECT_TRUE(active("AdPrompt"));
  moveTo(t, "Stranger", {-100, 0, 10});
  EXPECT_TRUE(active("AdPrompt"));
  moveTo(t, "Walker", {-100, 0, 5});
  EXPECT_FALSE(active("AdPrompt"));
}

// Here the object named Player counts and Walker does not, the reverse of the prompts. Walker's
// visit and departure must leave the animator as it was, both while it is off and while it is on.
TEST_F(SideCharacters, GirlsAnimatorRunsOnlyWhileThePlayerIsNear) {
  EXPECT_FALSE(anim("Girl").enabled());
  moveTo(t, "Walker", t.obj("NearGirl").position());
  EXPECT_FALSE(anim("Girl").enabled());
  moveTo(t, "Player", t.obj("NearGirl").position());
  EXPECT_TRUE(anim("Girl").enabled());
  EXPECT_EQ(anim("Girl").currentState(), "girl_idle2");
  moveTo(t, "Walker", {-100, 0, 5});
  EXPECT_TRUE(anim("Girl").enabled());
  moveTo(t, "Player", {-100, 0, 0});
  EXPECT_FALSE(anim("Girl").enabled());
}

// The log is compared by length before and after, so an error reported on entering or on leaving
// would show up as an added line.
TEST_F(SideCharacters, WithoutAnAnimatorOnTheGirlContactsAreIgnored) {
  const std::size_t logged = t->log().lines().size();
  moveTo(t, "Player", t.obj("NearStatue").position());
  moveTo(t, "Player", {-100, 0, 0});
  EXPECT_EQ(t->log().lines().size(), logged);
}

// Footstep sound and swimming animation switch together and in opposite directions: while the
// walker is in the pool the sound flag is false and the animator parameter true.
TEST_F(SideCharacters, SwimmingAreaSilencesFootstepsWhileThePlayerOnFootIsIn) {
  auto& swimmer = t.get<game::CharacterFootsteps>("Swimmer");
  const eng::Vec3 pool = t.obj("Pool").position();
  moveTo(t, "Stranger", pool);
  EXPECT_TRUE(swimmer.footsSoundActive);
  EXPECT_FALSE(anim("Swimmer").getBool("Swiming"));
  moveTo(t, "Walker", pool);
  EXPECT_FALSE(swimmer.footsSoundActive);
  EXPECT_TRUE(anim("Swimmer").getBool("Swiming"));
  moveTo(t, "Stranger", {-100, 0, 10});
  EXPECT_TRUE(anim("Swimmer").getBool("Swiming"));
  moveTo(t, "Walker", {-100, 0, 5});
  EXPECT_TRUE(swimmer.footsSoundActive);
  EXPECT_FALSE(anim("Swimmer").getBool("Swiming"));
}

// --- Pizza -------------------------------------------------------------------------------------

TEST_F(SideCharacters, PizzaCarryingRetunesTheGait) {
  // The operation sits on the shop but changes other objects: the state of the carrier's model and
  // the gait values of the carrier itself.
  call<game::Pizza>("Shop", "PizzaiRejim");
  EXPECT_EQ(anim("CarrierModel").currentState(), "Pizza");
  auto& carrier = t.get<game::CharacterFootsteps>("Carrier");
  EXPECT_FLOAT_EQ(carrier.m_StepInterval, 1.0f);
  EXPECT_FLOAT_EQ(carrier.m_AnimSpeedMultiplier, 1.2f);
  // The heavier gait shows in the carrier's own animation while the player drives it on the ground.
  t.frames(3);
  // The speed multiplier reaches the animation while the carrier stands on the ground, so a
  // carrier still in the air would make the next check meaningless.
  ASSERT_TRUE(carrier.isGrounded());
  EXPECT_FLOAT_EQ(anim("Carrier").speedMultiplier(), 1.2f);
}

// --- Xpvel -------------------------------------------------------------------------------------

TEST_F(SideCharacters, PropsReactToHitsByTheirKind) {
  // AnyHit reacts to both bodies, PlayerHit to the kicker alone; for the plain ball it has to
  // remain in its initial state.
  struct Row {
    const char* prop;
    const char* ball;
    const char* state;
  } rows[] = {{"AnyHit", "Ball", "Hit_Two"},
              {"AnyHit", "Kicker", "Hit_Two"},
              {"PlayerHit", "Ball", "Still"},
              {"PlayerHit", "Kicker", "Jartvel"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.prop << " hit by " << r.ball);
    TestRuntime fresh{hometest::options()};
    ASSERT_TRUE(fresh->scenes().loadNow("Characters"));
    fresh.frames(1);
    fresh.obj(r.ball).setPosition(fresh.obj(r.prop).position() - eng::Vec3(0, 0, 2));
    // Starting 2 units away at 5 units a second, the body covers the gap in at most 0.4 seconds,
    // well inside the one second that is run.
    fresh.get<eng::Rigidbody>(r.ball).setVelocity({0, 0, 5});
    fresh.run(1.0);
    EXPECT_EQ(fresh.get<eng::Animator>(r.prop).currentState(), r.state);
  }
}
