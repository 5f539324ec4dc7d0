// Trigger and collision reports: who gets them, when, and the rules for colliders that are
// disabled, deactivated or destroyed while overlapping.
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/engine/physics/PhysicsTestSupport.h"
#include "tests/support/TestRuntime.h"

using namespace eng;
using nlohmann::json;
using physics_test::Recorder;
using testsupport::TestRuntime;
using Events = std::vector<std::string>;

namespace {

const json kScene = json::parse(R"({"objects": [
  {"name": "Zone", "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
    {"type": "Recorder"}, {"type": "Recorder", "enabled": false}]},
  {"name": "Ball", "position": [-5, 0, 0], "components": [
    {"type": "Rigidbody", "useGravity": false},
    {"type": "SphereCollider", "radius": 0.5},
    {"type": "Recorder"}, {"type": "Recorder", "enabled": false}]}
]})");

struct TriggerTest : ::testing::Test {
  TestRuntime t{{.withGame = false}};
  void SetUp() override {
    t->registry().add<Recorder>("Recorder");
    t.load(kScene);
  }
  Recorder& rec(const char* path, int i) { return t.get<Recorder>(path, i); }
  // Every recorder of both objects, disabled ones included, saw `zone` and `ball` respectively.
  void expectAll(const Events& zone, const Events& ball) {
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(rec("Zone", i).events, zone) << "Zone recorder " << i;
      EXPECT_EQ(rec("Ball", i).events, ball) << "Ball recorder " << i;
    }
  }
  void place(const char* path, Vec3 p) { t.obj(path).setPosition(p); }
  // Enough frames for at least one fixed step.
  void step() { t.frames(2); }
};

TEST_F(TriggerTest, BodyMovedInAndOutEntersAndLeavesOnceOnEveryComponent) {
  step();
  expectAll({}, {});
  place("Ball", {0.5f, 0, 0});
  expectAll({}, {});  // seen at the next step, not at once
  step();
  expectAll({"enter Ball"}, {"enter Zone"});
  t.frames(20);  // staying inside reports nothing more
  expectAll({"enter Ball"}, {"enter Zone"});
  place("Ball", {5, 0, 0});
  step();
  expectAll({"enter Ball", "exit Ball"}, {"enter Zone", "exit Zone"});
  t.frames(10);
  expectAll({"enter Ball", "exit Ball"}, {"enter Zone", "exit Zone"});
}

TEST_F(TriggerTest, OverlapIsExactNotBoundingBoxes) {
  // The sphere's box would touch the trigger's corner region; the sphere itself does not.
  place("Ball", {1.45f, 1.45f, 0});
  step();
  expectAll({}, {});
  place("Ball", {1.3f, 0, 0});
  step();
  expectAll({"enter Ball"}, {"enter Zone"});
}

TEST_F(TriggerTest, AnOverlapOutlastsRestAndEndsWhicheverSideMoves) {
  place("Ball", {0.5f, 0, 0});
  step();
  t.frames(200);  // long enough for the ball to fall asleep inside
  ASSERT_TRUE(t.obj("Ball").getComponent<Rigidbody>()->isSleeping());
  expectAll({"enter Ball"}, {"enter Zone"});
  place("Zone", {10, 0, 0});  // the trigger leaves the sleeping ball
  step();
  expectAll({"enter Ball", "exit Ball"}, {"enter Zone", "exit Zone"});
  place("Zone", {0, 0, 0});  // and comes back to it
  step();
  expectAll({"enter Ball", "exit Ball", "enter Ball"}, {"enter Zone", "exit Zone", "enter Zone"});
  place("Ball", {-5, 0, 0});  // now the ball leaves the unmoved trigger
  step();
  expectAll({"enter Ball", "exit Ball", "enter Ball", "exit Ball"}, {"enter Zone", "exit Zone", "enter Zone", "exit Zone"});
}

// A box's edges are rounded by its margin (0.04 here): the 2 m zone is a 1.92 m box grown by 0.04,
// so a ball of radius 0.5 overlaps it within 1.5 of the middle of a face, and within 0.96 + 0.27 per
// axis (0.54 from the core edge) across an edge, where a sharp box would still reach it.
struct EdgeCase {
  const char* name;
  Vec3 local;  // the ball's centre in the zone's frame
  bool inside;
};

class TriggerEdgeTest : public TriggerTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(TriggerEdgeTest, ARotatedZoneMeetsTheBallWhereItsRoundedShapeDoes) {
  const EdgeCase& c = GetParam();
  SceneObject& zone = t.obj("Zone");
  zone.setPosition({3, 1, -2});
  zone.setEulerAngles({0, 45, 0});
  place("Ball", zone.transformPoint(c.local));
  step();
  if (c.inside) expectAll({"enter Ball"}, {"enter Zone"});
  else expectAll({}, {});
}

INSTANTIATE_TEST_SUITE_P(Shapes, TriggerEdgeTest,
                         ::testing::Values(EdgeCase{"FaceInside", {1.49f, 0, 0}, true},
                                           EdgeCase{"FaceOutside", {1.51f, 0, 0}, false},
                                           EdgeCase{"EdgeInside", {1.33f, 0, 1.33f}, true},
                                           EdgeCase{"EdgeOutsideThoughASharpBoxWouldReach", {1.35f, 0, 1.35f}, false},
                                           EdgeCase{"DeepInside", {0.1f, -0.2f, 0.3f}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TriggerTest, TraceRecordsEntries) {
  place("Ball", {0, 0, 0});
  step();
  int entries = 0;
  for (const auto& e : t->trace().recorded())
    if (e["event"] == "trigger enter" && e["object"] == "Zone" && e["other"] == "Ball") ++entries;
  EXPECT_EQ(entries, 1);
}

enum class End { DisableCollider, Deactivate, Destroy };
struct EndCase {
  const char* name;
  const char* side;  // whose collider / object ends the overlap
  End end;
};

class TriggerEndTest : public TriggerTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(TriggerEndTest, EndingAnOverlapSendsNoLeaveAndComingBackEntersAgain) {
  const EndCase& c = GetParam();
  const char* other = std::string(c.side) == "Ball" ? "Zone" : "Ball";
  place("Ball", {0, 0, 0});
  step();
  SceneObject& ender = t.obj(c.side);
  auto& collider = *ender.getComponents<Collider>()[0];
  switch (c.end) {
    case End::DisableCollider: collider.setEnabled(false); break;
    case End::Deactivate: ender.setActive(false); break;
    case End::Destroy: t->destroy(ender); break;
  }
  t.frames(5);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(rec(other, i).events, Events{std::string("enter ") + c.side});
  if (c.end == End::Destroy) return;
  if (c.end == End::DisableCollider) collider.setEnabled(true);
  else ender.setActive(true);
  step();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(rec(other, i).events, (Events{std::string("enter ") + c.side, std::string("enter ") + c.side}));
    EXPECT_EQ(rec(c.side, i).events, (Events{std::string("enter ") + other, std::string("enter ") + other}));
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, TriggerEndTest,
                         ::testing::Values(EndCase{"BallColliderDisabled", "Ball", End::DisableCollider},
                                           EndCase{"BallDeactivated", "Ball", End::Deactivate},
                                           EndCase{"BallDestroyed", "Ball", End::Destroy},
                                           EndCase{"ZoneColliderDisabled", "Zone", End::DisableCollider},
                                           EndCase{"ZoneDeactivated", "Zone", End::Deactivate}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TriggerTest, CollidersOfABodyOnChildObjectsReportToTheBodyObjectToo) {
  SceneObject& child = t->createObject("Child", &t.obj("Ball"));
  child.addComponent<SphereCollider>().isTrigger = true;
  auto& childRec = child.addComponent<Recorder>();
  place("Ball", {0, 0, 0});
  step();
  // Two colliders of the ball's body overlap the zone: one entry for each pair.
  EXPECT_EQ(rec("Zone", 0).events, (Events{"enter Ball", "enter Child"}));
  EXPECT_EQ(childRec.events, Events{"enter Zone"});
  EXPECT_EQ(rec("Ball", 0).events, (Events{"enter Zone", "enter Zone"}));
}

TEST_F(TriggerTest, PairsWithoutABodyOrCharacterAreNotTracked) {
  // A static solid box inside a static trigger: nothing.
  SceneObject& wall = t->createObject("Wall");
  wall.addComponent<BoxCollider>();
  auto& wallRec = wall.addComponent<Recorder>();
  step();
  EXPECT_TRUE(wallRec.events.empty());
  EXPECT_TRUE(rec("Zone", 0).events.empty());
  // The same trigger carried by a kinematic body sees the static box.
  auto& rb = t.obj("Zone").addComponent<Rigidbody>();
  rb.isKinematic = true;
  step();
  EXPECT_EQ(wallRec.events, Events{"enter Zone"});
  EXPECT_EQ(rec("Zone", 0).events, Events{"enter Wall"});
}

TEST_F(TriggerTest, TwoTriggersOnBodiesSeeEachOther) {
  t.obj("Ball").getComponent<SphereCollider>()->isTrigger = true;
  place("Ball", {0.8f, 0, 0});
  step();
  expectAll({"enter Ball"}, {"enter Zone"});
}

TEST_F(TriggerTest, ShapeChangesTakeEffectAtTheNextStep) {
  place("Ball", {2.0f, 0, 0});
  step();
  expectAll({}, {});
  t.obj("Ball").getComponent<SphereCollider>()->radius = 1.5f;
  step();
  expectAll({"enter Ball"}, {"enter Zone"});
  t.obj("Zone").getComponent<BoxCollider>()->center = Vec3(-3, 0, 0);
  step();
  expectAll({"enter Ball", "exit Ball"}, {"enter Zone", "exit Zone"});
}

// An animation curve writes the field where it lies, not through an assignment.
TEST(AnimatedShapeTest, AShapeAnAnimationGrowsTakesEffectAsItGrows) {
  TestRuntime t{{.withGame = false}};
  t->registry().add<Recorder>("Recorder");
  const json grow = {{"component", "BoxCollider"}, {"field", "size.x"}, {"keys", {{0, 2}, {1, 8}}}};
  t->assets().setData({{"controllers", {{"Grow", {{"default", "Wide"}, {"states", {{"Wide", {{"curves", {grow}}}}}}}}}}});
  json scene = kScene;
  scene["objects"][0]["components"].push_back({{"type", "Animator"}, {"controller", "Grow"}});
  scene["objects"][1]["position"] = {3, 0, 0};
  t.load(scene);
  t.frames(12);  // about 0.2 s: 3.2 wide, the ball's side at 2.5 still outside
  EXPECT_EQ(t.get<Recorder>("Ball", 0).events, Events{});
  t.frames(48);  // wide enough by 0.5 s
  EXPECT_EQ(t.get<Recorder>("Ball", 0).events, Events{"enter Zone"});
}

const json kDrop = json::parse(R"({"objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [
    {"type": "BoxCollider", "size": [10, 1, 10]}, {"type": "Recorder"}, {"type": "Recorder", "enabled": false}]},
  {"name": "Crate", "position": [0, 2, 0], "components": [
    {"type": "Rigidbody"}, {"type": "BoxCollider"}, {"type": "Recorder"}]}
]})");

TEST(CollisionTest, SolidContactReportsOnceToEnabledComponentsOfBoth) {
  TestRuntime t{{.withGame = false}};
  t->registry().add<Recorder>("Recorder");
  t.load(kDrop);
  t.run(4.0);
  EXPECT_EQ(t.get<Recorder>("Crate").events, Events{"hit Ground"});
  EXPECT_EQ(t.get<Recorder>("Ground", 0).events, Events{"hit Crate"});
  EXPECT_TRUE(t.get<Recorder>("Ground", 1).events.empty());  // collision reports skip disabled ones
  // The crate came to rest on the ground, not in it.
  EXPECT_NEAR(t.obj("Crate").position().y, 0.5f, 0.03f);
  EXPECT_TRUE(t.obj("Crate").getComponent<Rigidbody>()->isSleeping());
  // Lifted and dropped again: a new contact.
  t.obj("Crate").setPosition({0, 1.5f, 0});
  t.run(2.0);
  EXPECT_EQ(t.get<Recorder>("Crate").events, (Events{"hit Ground", "hit Ground"}));
}

}  // namespace

namespace {

TEST(CollisionTest, ReportsNameTheTouchingColliderOfABodyWithSeveral) {
  TestRuntime t{{.withGame = false}};
  t->registry().add<Recorder>("Recorder");
  t.load(json::parse(R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [
      {"type": "BoxCollider", "size": [10, 1, 10]}, {"type": "Recorder"}]},
    {"name": "Car", "position": [0, 3, 0], "components": [
      {"type": "Rigidbody", "constraints": 112}, {"type": "Recorder"}],
     "children": [
       {"name": "Roof", "position": [0, 1, 0], "components": [{"type": "BoxCollider", "size": [2, 0.5, 2]}]},
       {"name": "Wheels", "position": [0, -1, 0], "components": [{"type": "SphereCollider"}, {"type": "Recorder"}]}]}
  ]})"));
  t.run(2.0);
  EXPECT_EQ(t.get<Recorder>("Ground").events, Events{"hit Wheels"});
  EXPECT_EQ(t.get<Recorder>("Car/Wheels").events, Events{"hit Ground"});
  EXPECT_EQ(t.get<Recorder>("Car").events, Events{"hit Ground"});  // the body's object hears it too
  EXPECT_NEAR(t.obj("Car/Wheels").position().y, 0.5f, 0.03f);
}

// Takes itself away on its first report, as a coin does when a car picks it up.
class Taker : public Component {
 public:
  static inline int taken = 0;  // outlives the takers
  static void reflect(ClassBuilder<Taker>&) {}

 protected:
  void onTriggerEnter(Collider&) override { take(); }
  void onCollisionEnter(const Collision&) override { take(); }

 private:
  void take() {
    ++taken;
    runtime().destroy(object());
  }
};

// A car body with two colliders, teleported so that both reach the coin in the same step.
const json kCoinAndCar = json::parse(R"({"objects": [
  {"name": "Coin", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}, {"type": "Taker"}]},
  {"name": "Car", "position": [-10, 0, 0], "components": [
    {"type": "Rigidbody", "useGravity": false}, {"type": "BoxCollider", "center": [0.5, 0, 0]},
    {"type": "BoxCollider", "center": [-0.5, 0, 0]}, {"type": "Recorder"}]}
]})");

TEST(DestroyedReportsTest, AnObjectBeingDestroyedIsReportedNoMore) {
  TestRuntime t{{.withGame = false}};
  t->registry().add<Recorder>("Recorder");
  t->registry().add<Taker>("Taker");
  t.load(kCoinAndCar);
  t.frames(2);
  Taker::taken = 0;
  t.obj("Car").setPosition({0, 0, 0});
  t.frames(2);
  EXPECT_EQ(Taker::taken, 1) << "one car, one coin";
  EXPECT_EQ(t.get<Recorder>("Car").events, Events{"enter Coin"});
  EXPECT_EQ(t->find("Coin"), nullptr);

  // The car itself going away: a trigger it drives into hears nothing of it.
  t.load(kCoinAndCar, "Again");
  t.frames(2);
  SceneObject& car = t.obj("Car");
  car.setPosition({0, 0, 0});
  t->destroy(car);
  Taker::taken = 0;
  t.frames(2);
  EXPECT_EQ(Taker::taken, 0);
  EXPECT_NE(t->find("Coin"), nullptr);
}

TEST(DestroyedReportsTest, ABodyBeingDestroyedCollidesOnce) {
  TestRuntime t{{.withGame = false}};
  t->registry().add<Recorder>("Recorder");
  t->registry().add<Taker>("Taker");
  // A crate with two colliders side by side lands flat: both touch in the same step.
  t.load(json::parse(R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [10, 1, 10]}, {"type": "Recorder"}]},
    {"name": "Crate", "position": [0, 1, 0], "components": [
      {"type": "Rigidbody", "constraints": 112}, {"type": "BoxCollider", "center": [0.6, 0, 0]},
      {"type": "BoxCollider", "center": [-0.6, 0, 0]}, {"type": "Taker"}]}
  ]})"));
  Taker::taken = 0;
  t.run(2.0);
  EXPECT_EQ(Taker::taken, 1);
  EXPECT_EQ(t.get<Recorder>("Ground").events, Events{"hit Crate"});
  EXPECT_EQ(t->find("Crate"), nullptr);
}

// The same scene, seed and frame step give the same placements, bit for bit.
std::vector<Vec3> pileUp() {
  TestRuntime t{{.withGame = false}};
  json objects = json::array();
  objects.push_back(json::parse(
      R"({"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]})"));
  for (int i = 0; i < 12; ++i)
    objects.push_back({{"name", "Crate" + std::to_string(i)},
                       {"position", {0.3 * (i % 3), 1.0 + 1.1 * i, 0.2 * (i % 2)}},
                       {"rotation", {0, 17 * i, 0}},
                       {"components", json::parse(R"([{"type": "Rigidbody"}, {"type": "BoxCollider"}])")}});
  t.load({{"objects", objects}});
  t.run(3.0);
  std::vector<Vec3> out;
  for (int i = 0; i < 12; ++i) out.push_back(t.obj("Crate" + std::to_string(i)).position());
  return out;
}

TEST(DeterminismTest, SameRunSamePlacements) {
  const auto a = pileUp();
  const auto b = pileUp();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << "crate " << i;
}

}  // namespace
