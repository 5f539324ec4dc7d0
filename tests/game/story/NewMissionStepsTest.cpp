// The mission chain's trigger steps: what each tag does in each volume, entering and leaving, and
// the one-shot and repeating volumes.
#include <gtest/gtest.h>

#include "engine/kits/Vehicle.h"
#include "engine/physics/BoxCollider.h"
#include "engine/audio/AudioSource.h"
#include "engine/anim/Animator.h"
#include "game/camera/CharacterFootsteps.h"
#include "game/story/Timeing.h"
#include "tests/game/story/ChainFixture.h"

using chaintest::ChainTest;
using Lines = std::vector<std::string>;

namespace {

// One line of a table: the object that moves, the volume it moves into, and the complete list of
// effects in the order they must happen.
struct Row {
  const char* body;
  const char* volume;
  Lines effects;
};

}  // namespace

// Each row on a fresh game: start-up has shown marker 0 and the arrow.
TEST_F(ChainTest, EnteringATaggedColliderAppliesTheVolumesStep) {
  // An empty list is a real expectation: that tag must cause nothing in that volume. Steps hide
  // their predecessor's marker without checking that it is visible, so Step2 on a fresh game still
  // reports "marker- 1" although marker 0 is the one shown.
  const Row rows[] = {
      {"Player", "Step0", {"shown Diana", "play Diana New State", "play Diana Mission anim"}},
      {"Player", "Step1", {"marker- 0", "marker+ 1", "hidden Arrow", "ad"}},
      {"Player", "Step2", {"hidden Items/Item0", "shown Items/Carried0", "marker- 1", "marker+ 2"}},
      {"Player", "Step3", {"hidden Items/Item1", "shown Items/Carried1", "marker- 2", "marker+ 3"}},
      {"Player", "Step4", {"hidden Items/Item2", "shown Items/Carried2", "marker- 3", "marker+ 4"}},
      {"Player",
       "Step5",
       {"hidden Items/DropOff", "shown Items/Done", "play Items/Done New State", "play Items/Done DialogMissionComp",
        "marker- 4", "marker+ 15", "shown Items/HomeSign", "sound Step5", "hidden Arrow", "store Home=\"\""}},
      {"Player", "Step17", {"marker+ 7", "marker- 6", "param Pizza/Guy Pizza=true", "hidden Step17"}},
      {"Player",
       "Step18",
       {"marker- 7", "marker+ 9", "hidden Arrow", "hidden Pizza/Guy", "shown PizzaDialog", "play PizzaDialog New State",
        "play PizzaDialog DialogMissionComp", "hidden Step18"}},
      {"Player", "Step19", {"shown Notice19", "hidden Arrow"}},
      {"Player", "Step20", {"param Walker qaylel=true"}},
      {"Player", "Step21", {"param Gate21 Trnel=true", "particles Sparks21", "sound Step21"}},
      {"Traffic", "Step21", {"param Gate21 Trnel=true", "particles Sparks21", "sound Step21"}},
      {"PlayerCar", "Step21", {"param Gate21 Trnel=true", "particles Sparks21", "sound Step21"}},
      {"RaceCar", "Checkpoint6",
       {"shown Canvas/Time", "play Canvas/Time New State", "play Canvas/Time Time Anim", "sound Checkpoint6",
        "hidden Checkpoint6"}},
      {"RaceCar", "Finish15",
       {"marker+ 8", "sound Finish15", "shown RaceResult", "play RaceResult New State",
        "play RaceResult DialogMissionComp", "ad"}},
      {"RaceCar", "Start16", {"shown RaceDialog", "play RaceDialog New State", "play RaceDialog Mission anim", "sound Start16"}},
      {"PlayerCar", "Start16", {"shown NoCarNotice", "play NoCarNotice New State", "play NoCarNotice NoCarAnim"}},
      // Only the player's car shows the notice; the race car is not on foot; on foot is not a car.
      {"Traffic", "Start16", {}},
      {"RaceCar", "Step21", {}},
      {"RaceCar", "Step0", {}},
      {"PlayerCar", "Step0", {}},
      {"Player", "Checkpoint6", {}},
      {"Player", "Start16", {}},
      {"Player", "Finish15", {}},
      // Other tags change nothing.
      {"Stranger", "Step0", {}},
      {"Stranger", "Step1", {}},
      {"Stranger", "Step21", {}},
      {"Stranger", "Start16", {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.body) + " into " + r.volume);
    open();
    // The mark is taken after start-up, so the effects of opening the game do not count towards
    // the row.
    const std::size_t from = mark();
    enter(r.body, r.volume);
    // The whole list is compared, so an extra effect, a missing one or a changed order fails the
    // row.
    EXPECT_EQ(effects(from), r.effects);
  }
}

// Not every step has a leaving part: Step1 expects nothing, while Step19 and Step20 undo what
// entering did.
TEST_F(ChainTest, LeavingAppliesTheLeavingSteps) {
  const Row rows[] = {
      {"Player", "Step0", {"play Diana Mission anim minus"}},
      {"Player", "Step19", {"hidden Notice19", "shown Arrow"}},
      {"Player", "Step20", {"param Walker qaylel=false"}},
      {"RaceCar", "Start16", {"play RaceDialog Mission anim minus"}},
      // A hidden notice's animator plays nothing.
      {"PlayerCar", "Start16", {"hidden NoCarNotice"}},
      {"Traffic", "Start16", {}},
      {"Player", "Step1", {}},
      {"Stranger", "Step19", {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.body) + " out of " + r.volume);
    open();
    enter(r.body, r.volume);
    // Marking between entering and leaving keeps the entering effects, already covered by the
    // table above, out of the comparison.
    const std::size_t from = mark();
    leave(r.body);
    EXPECT_EQ(effects(from), r.effects);
  }
}

// The drop-off is present from the start but its collider is off. Step4 switches the collider on
// and moves the arrow to the given local position.
TEST_F(ChainTest, CollectingAnItemTurnsItIntoItsCarriedCopyAndStep4OpensTheDropOff) {
  open();
  EXPECT_FALSE(t->get<eng::BoxCollider>("Items/DropOff").enabled());
  enter("Player", "Step4");
  EXPECT_TRUE(t->get<eng::BoxCollider>("Items/DropOff").enabled());
  EXPECT_TRUE(obj("Arrow").activeSelf());
  EXPECT_EQ(obj("Arrow").localPosition(), eng::Vec3(1202.94f, 22.12f, 1068.27f));
}

TEST_F(ChainTest, Step5PutsTheItemsHomeEveryTime) {
  open();
  // Collecting all three first leaves the items hidden and their carried copies visible, so the
  // checks below see Step5 reverse both.
  for (const char* step : {"Step2", "Step3", "Step4"}) {
    enter("Player", step);
    leave("Player");
  }
  const std::size_t from = mark();
  enter("Player", "Step5");
  const eng::Vec3 home[3] = {{415.21f, -1.11f, -145.17f}, {413.14f, -1.11f, -142.23f}, {415.7f, -1.11f, -147.59f}};
  for (int i = 0; i < 3; ++i) {
    const std::string item = "Items/Item" + std::to_string(i);
    SCOPED_TRACE(item);
    EXPECT_TRUE(obj(item).activeSelf());
    EXPECT_EQ(obj(item).localPosition(), home[i]);
    // The item is visible again but its collider is off, the same state that start-up restores
    // when "Home" is saved.
    EXPECT_FALSE(t->get<eng::BoxCollider>(item).enabled());
    EXPECT_FALSE(obj("Items/Carried" + std::to_string(i)).activeSelf());
  }
  EXPECT_FALSE(obj("Items/DropOff").activeSelf());
  EXPECT_EQ(count(effects(from), "store Home=\"\""), 1);

  // Re-entering repeats the whole step, the save included.
  leave("Player");
  // A second mark separates the two visits; counted from the first mark, each of these effects
  // would appear twice.
  const std::size_t again = mark();
  enter("Player", "Step5");
  const Lines e = effects(again);
  EXPECT_EQ(count(e, "store Home=\"\""), 1);
  EXPECT_EQ(count(e, "play Items/Done DialogMissionComp"), 1);
  EXPECT_EQ(count(e, "sound Step5"), 1);
}

// Step2 hides entry 0 and shows entry 3. With both emptied, two of its usual four effects drop out
// and the marker change remains.
TEST_F(ChainTest, EmptyItemsSkipTheObjectChangesButStillMoveTheMarkers) {
  open();
  auto& step2 = mission("Step2");
  step2.Voxchar[0].reset();
  step2.Voxchar[3].reset();
  const std::size_t from = mark();
  enter("Player", "Step2");
  EXPECT_EQ(effects(from), (Lines{"marker- 1", "marker+ 2"}));
}

// The request is guarded by a flag in the component, so the second entry asks for nothing. Loading
// the scene again builds a new component with the flag cleared.
TEST_F(ChainTest, Step1AsksForOneInterstitialPerInstancePerLoad) {
  open();
  enter("Player", "Step1");
  leave("Player");
  enter("Player", "Step1");
  // Counting from the very beginning covers start-up and both entries together.
  EXPECT_EQ(count(effects(0), "ad"), 1);
  EXPECT_TRUE(field("Step1", "state").get<bool>());

  // A new load of the scene asks again.
  ASSERT_TRUE((*t)->scenes().loadNow("Chain"));
  t->frames(1);
  // Without a new mark the request from before the reload would be counted too.
  const std::size_t from = mark();
  enter("Player", "Step1");
  EXPECT_EQ(count(effects(from), "ad"), 1);
}

TEST_F(ChainTest, PizzaPickUpPutsThePizzaOnTheScooterAndGoesQuiet) {
  open();
  auto& box = obj("Pizza/Box");
  enter("Player", "Step17");
  EXPECT_EQ(box.parent(), &obj("Pizza/Scooter"));
  // The offset is local to the scooter, so the box travels with it once it has been attached.
  EXPECT_NEAR(glm::distance(box.localPosition(), eng::Vec3(0.301f, 1.279f, -0.719f)), 0.0f, 1e-5f);
  const eng::Vec3 euler = box.localEulerAngles();
  // The angles are read back from the stored rotation, so they get a wider tolerance than the
  // position.
  EXPECT_NEAR(euler.x, 0.6f, 1e-3f);
  EXPECT_NEAR(euler.y, 92.038f, 1e-3f);
  EXPECT_NEAR(euler.z, 2.891f, 1e-3f);
  EXPECT_TRUE(t->get<eng::AudioSource>("Pizza/Guy").enabled());
  EXPECT_TRUE(t->get<eng::Animator>("Pizza/Guy").getBool("Pizza"));
  // One-shot: the volume is gone, so walking through again changes nothing.
  leave("Player");
  const std::size_t from = mark();
  // The first entry hid the volume itself, so this second pass produces no trigger contact.
  enter("Player", "Step17");
  EXPECT_TRUE(effects(from).empty());
}

// Inside, the walker moves at multiplier 1.0 with 0.8 seconds between steps; leaving sets 1.46 and
// 0.35. A change to either pair has to keep both directions in step, or the walker stays slow
// after going out.
TEST_F(ChainTest, Step20SlowsTheWalkerAndMutesTheMusicUntilThePlayerLeaves) {
  open();
  auto& walker = t->get<game::CharacterFootsteps>("Walker");
  enter("Player", "Step20");
  EXPECT_FALSE(t->get<eng::AudioSource>("Music20").enabled());
  EXPECT_FLOAT_EQ(walker.m_MoveSpeedMultiplier, 1.0f);
  EXPECT_FLOAT_EQ(walker.m_StepInterval, 0.8f);
  leave("Player");
  EXPECT_TRUE(t->get<eng::AudioSource>("Music20").enabled());
  EXPECT_FLOAT_EQ(walker.m_MoveSpeedMultiplier, 1.46f);
  EXPECT_FLOAT_EQ(walker.m_StepInterval, 0.35f);
}

// The five seconds count from the first entry. After the second entry at 3 seconds the volume
// still exists at 4.5 and is gone at 5; a timer restarted by that entry would have kept it until
// 8.
TEST_F(ChainTest, Step21ReactsAgainUntilItsVolumeIsDestroyedFiveSecondsLater) {
  open();
  enter("Traffic", "Step21");
  leave("Traffic");
  t->run(3.0);
  enter("Player", "Step21");
  // Both entries set off the particles, one from traffic and one from the player, so the pending
  // destruction does not block the reaction.
  EXPECT_EQ(count(effects(0), "particles Sparks21"), 2);
  t->run(1.5);
  EXPECT_TRUE(t->rt().findPath("Step21"));
  t->run(0.5);
  EXPECT_FALSE(t->rt().findPath("Step21"));
}

// Entry 0 of the car list names the car that the race set-up moves, so this replacement decides
// which car is placed at the start line.
TEST_F(ChainTest, TheRaceCarReplacesTheRememberedCarAtTheStart) {
  open();
  auto& start = mission("Start16");
  EXPECT_EQ(start.car[0].get(), &obj("Garage/StartCar"));
  enter("RaceCar", "Start16");
  EXPECT_EQ(start.car[0].get(), &obj("RaceCar"));
}

// A car whose driver is no longer the player shows nothing, entering or leaving.
TEST_F(ChainTest, TheNoCarNoticeNeedsThePlayerAtTheWheel) {
  open();
  // The tag stays that of the player's car; the changed status alone is what suppresses the
  // notice.
  t->get<eng::Vehicle>("PlayerCar").status = eng::Vehicle::EmptyOn;
  // A single mark before both moves lets one empty comparison cover entering and leaving.
  const std::size_t from = mark();
  enter("PlayerCar", "Start16");
  leave("PlayerCar");
  EXPECT_TRUE(effects(from).empty());
}
