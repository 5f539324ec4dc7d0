// The mission chain's start-up and restore, its staged operations, the race and the errand course,
// and the scene-data checks.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/story/Timeing.h"
#include "tests/game/story/ChainFixture.h"

using chaintest::ChainTest;
using Lines = std::vector<std::string>;

namespace {

// Must equal the number of such instances in the scene data, because the start-up tests expect one
// seated girl per manager when the race is saved.
constexpr int kManagers = 11;  // instances in the Chain scene that carry the marker HUD

// Matches the whole name, "(Clone)" included, so an object under any other name, such as one
// without that suffix, is not counted.
int girls(testsupport::TestRuntime& t) {
  int n = 0;
  for (eng::SceneObject* o : t->allObjects()) n += o->name() == "Diana011 (1)(Clone)" ? 1 : 0;
  return n;
}

// Reads the countdown's private field through reflection. The field name must stay spelled exactly
// as the class registers it.
float left(testsupport::TestRuntime& t) {
  auto& timer = t.get<game::Timeing>("Countdown");
  return t->registry().find<game::Timeing>()->findField("currntTime")->write(timer).get<float>();
}

}  // namespace

// A saved "Home" replaces marker 0 with 15, shows the sign and hides the arrow. A saved "Race"
// adds marker 16 and the girls. Either key alone is enough to put the items at home, and with both
// saved the effects combine to markers 15 and 16.
TEST_F(ChainTest, StartUpRestoresFromTheSavedProgress) {
  struct Case {
    std::map<std::string, std::string> saved;
    std::vector<int> markers;
    int girlCopies;
    bool homeSign, arrow, itemsHome;
  } cases[] = {
      {{}, {0}, 0, false, true, false},
      {{{"Home", ""}}, {15}, 0, true, false, true},
      {{{"Race", ""}}, {0, 16}, kManagers, false, true, true},
      {{{"Home", ""}, {"Race", ""}}, {15, 16}, kManagers, true, false, true},
      // Only presence counts.
      {{{"Home", "done"}, {"Race", "7"}}, {15, 16}, kManagers, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.saved));
    open(c.saved);
    EXPECT_TRUE(t->get<eng::MarkerHud>("Hud").enabled());
    EXPECT_EQ(shownMarkers(), c.markers);
    EXPECT_EQ(girls(*t), c.girlCopies);
    EXPECT_EQ(obj("Items/HomeSign").activeSelf(), c.homeSign);
    EXPECT_EQ(obj("Arrow").activeSelf(), c.arrow);
    // Step0's instance carries the restore option: its helper leaves and the items stand at home.
    EXPECT_EQ(obj("Helper").activeSelf(), !c.itemsHome);
    // Compares exactly, without a tolerance, so the restore has to assign these very coordinates.
    // Without a restore the check only demands that the item is somewhere else.
    EXPECT_EQ(obj("Items/Item0").localPosition() == eng::Vec3(415.21f, -1.11f, -145.17f), c.itemsHome);
    EXPECT_EQ(t->get<eng::BoxCollider>("Items/Item1").enabled(), !c.itemsHome);
    EXPECT_TRUE(obj("Items/Item2").activeSelf());
  }
}

// The checks inside the loop would pass if no copy existed, so the final count is what proves that
// each manager made one.
TEST_F(ChainTest, WithTheRaceSavedEveryManagerPlacesItsOwnSeatedGirl) {
  open({{"Race", ""}});
  int seen = 0;
  for (eng::SceneObject* o : t->rt().allObjects()) {
    if (o->name() != "Diana011 (1)(Clone)") continue;
    ++seen;
    EXPECT_NEAR(glm::distance(o->position(), eng::Vec3(1218.606f, 20.498f, 1079.028f)), 0.0f, 1e-3f);
    EXPECT_NEAR(o->localEulerAngles().y, 175.0f, 1e-3f);
    EXPECT_EQ(o->getComponent<eng::Animator>()->currentState(), "Sitting Idle");
    EXPECT_TRUE(o->getComponent<eng::Rigidbody>()->isKinematic);
  }
  EXPECT_EQ(seen, kManagers);
  // Nine entries reach index 8, the length the load check demands of a tiv 0 instance with a
  // manager.
  EXPECT_EQ(mission("Step3").Voxchar.size(), 9u);
  // Scene data may not set this field, as ScriptStateTest checks, so the value read here comes
  // from the script itself.
  EXPECT_TRUE(field("Step3", "Girl").is_string());
}

// Every manager runs its own start-up, so the trace holds more marker lines than one sequence.
// Only the first sequence is compared, and its order matters: a hide that came after the show
// could put out marker 0 again.
TEST_F(ChainTest, StartUpHidesEveryMarkerInOrderBeforeShowingTheFirst) {
  open();
  Lines firstInstance;
  for (const std::string& line : effects(0)) {
    // Searching backwards from position 0 can match only at the start of the line, which makes
    // this a prefix test.
    if (line.rfind("marker", 0) != 0) continue;
    firstInstance.push_back(line);
    // Markers 0 to 16 give 17 hide lines, and the one show line makes 18.
    if (firstInstance.size() == 18) break;
  }
  Lines expected;
  for (int i = 0; i <= 16; ++i) expected.push_back("marker- " + std::to_string(i));
  expected.push_back("marker+ 0");
  EXPECT_EQ(firstInstance, expected);
}

TEST_F(ChainTest, TheErrandCourse) {
  open();
  const std::pair<const char*, std::vector<int>> course[] = {
      {"Step0", {0}}, {"Step1", {1}}, {"Step2", {2}}, {"Step3", {3}}, {"Step4", {4}}, {"Step5", {15}}};
  // The steps build on one another in a single runtime, so their order is part of the test. The
  // player leaves each volume before the next step, and the markers are read after that, so they
  // have to outlast the visit.
  for (const auto& [step, markers] : course) {
    SCOPED_TRACE(step);
    enter("Player", step);
    leave("Player");
    EXPECT_EQ(shownMarkers(), markers);
  }
  EXPECT_TRUE((*t)->store().hasKey("Home"));
  EXPECT_EQ((*t)->store().getString("Home", "unset"), "");
  EXPECT_TRUE(obj("Items/Done").activeSelf());
  EXPECT_EQ(t->get<eng::Animator>("Items/Done").currentState(), "DialogMissionComp");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(obj("Items/Item" + std::to_string(i)).activeSelf());

  // The next visit starts from the restored state: the items at home, no first marker.
  ASSERT_TRUE((*t)->scenes().loadNow("Chain"));
  // The reload happens in the same runtime, so the "Home" key saved at Step5 is still in the store
  // when this frame runs the start-up. The result matches the start-up case with only "Home"
  // saved.
  t->frames(1);
  EXPECT_EQ(shownMarkers(), (std::vector<int>{15}));
}

// One runtime carries the whole race: set-up provides the arrow and props, the checkpoints start
// and refill the countdown, and the finish has to undo all of it. Moving a stage changes what the
// later checks see.
TEST_F(ChainTest, TheRaceWithACheckpointRestartAndTheFinish) {
  open({{"Race", ""}});
  enter("RaceCar", "Start16");
  auto& start = mission("Start16");
  // The arrow, the props and the car's place are checked before another frame runs, so Mission2
  // has to do that work within the call. Only the return of "Release" waits for a second.
  start.Mission2();
  EXPECT_EQ(t->rt().find("ArrowCucadrich(Clone)")->position(), eng::Vec3(982, 22, 930));
  EXPECT_TRUE(obj("RaceProps").activeSelf());
  EXPECT_EQ(obj("RaceCar").position(), eng::Vec3(982.83f, 20.804f, 925.28f));
  EXPECT_NEAR(obj("RaceCar").localEulerAngles().y, 180.0f, 1e-3f);
  EXPECT_FALSE(obj("Release").activeSelf());
  t->run(1.0);
  EXPECT_TRUE(obj("Release").activeSelf());
  EXPECT_EQ(shownMarkers(), (std::vector<int>{0}));
  leave("RaceCar");

  enter("RaceCar", "Checkpoint6");
  EXPECT_TRUE(obj("Canvas/Time").activeSelf());
  t->run(10.0);
  // The countdown starts at 30 s, so 10 s of running leaves 20. The next checkpoint sets it back
  // to 30 instead of letting it go on from 20.
  EXPECT_NEAR(left(*t), 20.0f, 0.1f);
  enter("RaceCar", "Checkpoint7");
  EXPECT_NEAR(left(*t), 30.0f, 0.1f);  // restarted at its full time
  EXPECT_FALSE(obj("Checkpoint6").activeSelf());
  EXPECT_FALSE(obj("Checkpoint7").activeSelf());

  // Taken just before the finish, so that the ad count below covers only what the finish asked
  // for.
  const std::size_t from = mark();
  enter("RaceCar", "Finish15");
  EXPECT_FALSE(obj("Canvas/Time").activeSelf());
  EXPECT_FALSE(obj("RaceProps").activeSelf());
  EXPECT_TRUE(obj("RaceResult").activeSelf());
  EXPECT_EQ(shownMarkers(), (std::vector<int>{0, 8}));
  EXPECT_EQ(count(effects(from), "ad"), 1);
  // The interstitial holds game time until the viewer closes it.
  t->frames(2);
  auto& ads = *eng::AdNetwork::of(t->rt());
  ASSERT_EQ(ads.onScreen(), eng::AdOnScreen::Interstitial);
  // Two seconds of real time are longer than the arrow's one-second delay. The arrow is still
  // there because that delay counts game time, which stands still under the ad.
  t->run(2.0);
  EXPECT_TRUE(t->rt().find("ArrowCucadrich(Clone)"));
  EXPECT_EQ(ads.closeAd(), "");
  t->run(1.05);
  EXPECT_FALSE(t->rt().find("ArrowCucadrich(Clone)"));
  // Longer than the 30 s restored at Checkpoint7, so a countdown still running would have reached
  // zero by now.
  t->run(40.0);
  EXPECT_FALSE(obj("RaceFailed").activeSelf());  // the countdown was ended
}

// The car is placed at once while still under "Garage" and becomes a root object a second later.
// Detaching must keep its world position and heading.
TEST_F(ChainTest, RaceSetUpDetachesTheStartCarAfterOneSecond) {
  open();
  auto& start = mission("Start16");
  start.Mission2();
  EXPECT_EQ(obj("Garage/StartCar").position(), eng::Vec3(982.83f, 20.804f, 925.28f));
  // Set up twice: two arrows, from the template both times.
  start.Mission2();
  int arrows = 0;
  for (eng::SceneObject* o : t->rt().allObjects()) arrows += o->name() == "ArrowCucadrich(Clone)" ? 1 : 0;
  EXPECT_EQ(arrows, 2);
  t->run(1.0);
  // A path without a parent finds the car only once it has left "Garage". The assertion stops the
  // test before a null pointer is used.
  eng::SceneObject* car = t->rt().findPath("StartCar");
  ASSERT_TRUE(car);
  EXPECT_EQ(car->parent(), nullptr);
  EXPECT_NEAR(glm::distance(car->position(), eng::Vec3(982.83f, 20.804f, 925.28f)), 0.0f, 1e-3f);
  EXPECT_NEAR(car->localEulerAngles().y, 180.0f, 1e-3f);
}

TEST_F(ChainTest, RaceFailureClearsTheArrowASecondLater) {
  open();
  auto& start = mission("Start16");
  start.MissionFailed();  // nothing to find: nothing destroyed
  EXPECT_FALSE(obj("RaceProps").activeSelf());
  start.Mission2();
  start.MissionFailed();
  EXPECT_FALSE(obj("RaceProps").activeSelf());
  // The two runs bracket the one-second delay: the arrow still exists at 0.9 s and is gone at 1.1
  // s.
  t->run(0.9);
  EXPECT_TRUE(t->rt().find("ArrowCucadrich(Clone)"));
  t->run(0.2);
  EXPECT_FALSE(t->rt().find("ArrowCucadrich(Clone)"));
  // The race can be set up again after a failure.
  start.Mission2();
  EXPECT_TRUE(t->rt().find("ArrowCucadrich(Clone)"));
}

TEST_F(ChainTest, SportScenesCloseFiveSecondsAfterEachCall) {
  open();
  auto& sport = mission("SportSpot");
  auto& ball = obj("Sport/Ball");
  auto& ball2 = obj("Sport/Ball2");
  const std::size_t from = mark();
  sport.Mission3_Sport_True();
  EXPECT_EQ(ball.parent(), &obj("Sport/HandA"));
  EXPECT_NEAR(glm::distance(ball.localPosition(), eng::Vec3(-0.049f, 0.012f, 0.205f)), 0.0f, 1e-5f);
  t->run(2.0);
  sport.Mission3_Sport_True();
  t->run(3.05);
  EXPECT_EQ(count(effects(from), "param Coach Sport=false"), 1);
  // The first close moves the ball to the goal even though the second call's five seconds are
  // still running. The offset is local to the new parent.
  EXPECT_EQ(ball.parent(), &obj("Sport/Goal"));
  EXPECT_NEAR(glm::distance(ball.localPosition(), eng::Vec3(0.03762246f, 1.777951f, 5.354511f)), 0.0f, 1e-5f);
  t->run(2.0);
  EXPECT_EQ(count(effects(from), "param Coach Sport=false"), 2);
  EXPECT_EQ(count(effects(from), "param Coach Sport=true"), 2);
  EXPECT_EQ(count(effects(from), "marker- 9"), 2);

  // The second scene has its own ball, hand and animator parameter, so its close is counted
  // separately from the two before it.
  sport.Mission3_Sport2_True();
  EXPECT_EQ(ball2.parent(), &obj("Sport/HandB"));
  t->run(5.05);
  EXPECT_EQ(count(effects(from), "param Coach Sport2=false"), 1);
  EXPECT_EQ(ball2.parent(), &obj("Sport/Goal"));
  EXPECT_NEAR(glm::distance(ball2.localPosition(), eng::Vec3(-1.608f, -0.978f, -1.564f)), 0.0f, 1e-5f);
}

TEST_F(ChainTest, GoingHomeSavesTheRouteAndLoadsTheHomeScene) {
  open();
  mission("Step5").LoadHome();
  t->frames(1);
  EXPECT_EQ((*t)->store().getInt("StartSave"), 2);
  EXPECT_EQ((*t)->scenes().active()->name(), "Depi Start");
}

// In the race test the finish leaves markers 0 and 8 showing. MissionPizz has to take away 8 and
// leave 0 alone.
TEST_F(ChainTest, PizzaDeliveredHidesTheResultMarker) {
  open();
  enter("RaceCar", "Finish15");
  mission("Finish15").MissionPizz();
  EXPECT_EQ(shownMarkers(), (std::vector<int>{0}));
}

// An operation that needs a race prop the instance's list does not reach logs the index; nothing
// crashes and the game goes on.
TEST_F(ChainTest, AnOperationOutsideItsListsLogsAndGoesOn) {
  open();
  // Called through the runtime, which turns the failure into a false result and a log line. The
  // other tests call the mission's methods directly.
  EXPECT_FALSE(t->rt().call(mission("SportSpot"), "MissionFailed"));
  EXPECT_EQ((*t)->log().count("object \"SportSpot\", component NewMission, callback MissionFailed: car has no index 2"), 1u);
  t->frames(2);
  EXPECT_TRUE(obj("SportSpot").activeSelf());
}

// The checks concern how far a list reaches, not what it holds: nine null entries satisfy index 8,
// while three reach only index 2 and fail for tiv 5. Which list is checked, and how far, depends
// on tiv and on whether a manager is set.
TEST(NewMissionData, IndicesThatScenesDataMustReachAreLoadErrorsNamingTheObject) {
  struct Case {
    nlohmann::json mission;
    const char* error;  // empty: loads
  } cases[] = {
      {{{"tiv", 5}, {"Voxchar", {nullptr, nullptr, nullptr}}}, "\"Voxchar\" must reach index 8 for tiv 5"},
      {{{"tiv", 4}, {"Voxchar", nlohmann::json::array()}}, "\"Voxchar\" must reach index 6 for tiv 4"},
      {{{"tiv", 2}, {"Voxchar", {nullptr, nullptr, nullptr, nullptr}}}, ""},
      {{{"tiv", 15}, {"car", {nullptr, nullptr}}}, "\"car\" must reach index 2 for tiv 15"},
      {{{"tiv", 16}}, "\"car\" must reach index 0 for tiv 16"},
      {{{"tiv", 0}, {"manager", "Hud"}, {"Voxchar", std::vector<std::nullptr_t>(9)}}, ""},
      {{{"tiv", 0}, {"manager", "Hud"}}, "must reach index 8 for tiv 0 with a manager"},
      {{{"tiv", 0}, {"manager", "ShortHud"}, {"Voxchar", std::vector<std::nullptr_t>(9)}},
       "the marker list of \"manager\" must reach index 16 (it has 3 markers)"},
      {{{"tiv", 21}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mission.dump());
    testsupport::TestRuntime t;
    nlohmann::json component = c.mission;
    component["type"] = "NewMission";
    // Both HUDs are in every case's scene, and "manager" picks one. Seventeen markers just reach
    // index 16, while three stop at index 2.
    const nlohmann::json scene = {
        {"objects",
         {{{"name", "Hud"}, {"components", {{{"type", "MarkerHud"}, {"markers", std::vector<nlohmann::json>(17, {{"target", "Hud"}})}}}}},
          {{"name", "ShortHud"}, {"components", {{{"type", "MarkerHud"}, {"markers", std::vector<nlohmann::json>(3, {{"target", "ShortHud"}})}}}}},
          {{"name", "Volume"}, {"components", {component}}}}}};
    std::vector<std::string> errors;
    const eng::Scene* loaded = t->scenes().loadFromJson("Chain", scene, false, &errors, "Chain.json");
    // An empty expected text marks a case that must load without errors.
    if (!*c.error) {
      EXPECT_TRUE(loaded);
      EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
      continue;
    }
    EXPECT_FALSE(loaded);
    // Exactly one error is expected per bad case, and the assertion also protects the indexing
    // below from an empty list.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Chain.json: object \"Volume\", component NewMission: "), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
  }
}
