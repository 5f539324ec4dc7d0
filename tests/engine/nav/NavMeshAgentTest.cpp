// Navigation: the mesh built from a scene's static boxes when it loads, agents walking their paths
// while enabled, and destinations off the mesh.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshWorld.h"
#include "engine/physics/Rigidbody.h"
#include "tests/support/TestRuntime.h"

using namespace eng;
using nlohmann::json;
using testsupport::TestRuntime;

namespace {

// A 20 x 20 floor (top at y = 0) with a wall across the middle that leaves a gap at x > 6, and a
// separate island far away.
const json kScene = json::parse(R"({"objects": [
  {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
  {"name": "Wall", "position": [-2, 1, 0], "components": [{"type": "BoxCollider", "size": [16, 2, 1]}]},
  {"name": "Island", "position": [40, -0.5, 0], "components": [{"type": "BoxCollider", "size": [6, 1, 6]}]},
  {"name": "Zone", "position": [0, 1, 5], "components": [{"type": "BoxCollider", "size": [3, 3, 3], "isTrigger": true}]},
  {"name": "Walker", "position": [-6, 0, -6], "components": [{"type": "NavMeshAgent", "speed": 4}]}
]})");

struct NavMeshAgentTest : ::testing::Test {
  TestRuntime t{{.withGame = false}};
  NavMeshAgent* agent = nullptr;
  SceneObject* walker = nullptr;
  void SetUp() override {
    t.load(kScene);
    walker = &t.obj("Walker");
    agent = walker->getComponent<NavMeshAgent>().get();
  }
  NavMeshWorld& nav() { return *NavMeshWorld::of(t.rt()); }
};

TEST_F(NavMeshAgentTest, MeshIsBuiltWhenTheSceneLoads) {
  EXPECT_TRUE(nav().hasMesh());
  EXPECT_GT(nav().polygonCount(), 0);
  Vec3 p;
  ASSERT_TRUE(nav().samplePosition({3, 2, 3}, {1, 3, 1}, p));
  EXPECT_NEAR(p.y, 0.0f, 0.2f);
  EXPECT_NEAR(p.x, 3.0f, 1e-3f);
  // Trigger volumes are not floors, and the wall's inside is not walkable.
  EXPECT_FALSE(nav().samplePosition({-2, 1, 0}, {0.3f, 0.5f, 0.3f}, p));
}

TEST_F(NavMeshAgentTest, AgentWalksAroundTheWallToItsDestination) {
  ASSERT_TRUE(agent->setDestination({-6, 0, 6}));
  EXPECT_TRUE(agent->hasPath());
  EXPECT_EQ(agent->pathStatus(), NavMeshAgent::Complete);
  // Around the end of the wall, not through it.
  EXPECT_GT(agent->remainingDistance(), 20.0f);
  const float expectedTime = agent->remainingDistance() / agent->speed;
  t.run(expectedTime * 0.5);
  EXPECT_GT(walker->position().x, 0.0f);  // on its way round
  t.run(expectedTime * 0.5 + 0.5);
  EXPECT_NEAR(walker->position().x, -6.0f, 0.05f);
  EXPECT_NEAR(walker->position().z, 6.0f, 0.05f);
  EXPECT_NEAR(walker->position().y, 0.0f, 0.2f);
  EXPECT_FALSE(agent->hasPath());
  EXPECT_FLOAT_EQ(agent->remainingDistance(), 0.0f);
  // Facing the way it last walked (towards -x along the last leg).
  EXPECT_LT(walker->forward().x, -0.5f);
}

TEST_F(NavMeshAgentTest, FollowsOnlyWhileEnabledAndHonoursStoppingDistance) {
  agent->stoppingDistance = 2.0f;
  ASSERT_TRUE(agent->setDestination({6, 0, -6}));
  agent->setEnabled(false);
  t.run(1.0);
  EXPECT_EQ(walker->position(), Vec3(-6, 0, -6));
  agent->setEnabled(true);
  t.run(5.0);
  EXPECT_NEAR(walker->position().x, 4.0f, 0.1f);
  EXPECT_NEAR(agent->remainingDistance(), 2.0f, 0.1f);
}

TEST_F(NavMeshAgentTest, DestinationJustOffTheMeshUsesTheNearestPoint) {
  ASSERT_TRUE(agent->setDestination({-6, 0, -12}));  // 2 past the floor's edge
  EXPECT_EQ(agent->pathStatus(), NavMeshAgent::Complete);
  EXPECT_GT(agent->destination().z, -10.0f);
  t.run(3.0);
  EXPECT_NEAR(walker->position().z, agent->destination().z, 0.05f);
  EXPECT_GT(walker->position().z, -10.0f);
}

TEST_F(NavMeshAgentTest, UnreachableIslandGivesAPartialPath) {
  ASSERT_TRUE(agent->setDestination({40, 0, 0}));
  EXPECT_EQ(agent->pathStatus(), NavMeshAgent::Partial);
}

TEST_F(NavMeshAgentTest, DestinationFarFromAnyMeshDoesNothingAndLogsOnce) {
  t->log().clear();
  EXPECT_FALSE(agent->setDestination({100, 0, 100}));
  EXPECT_FALSE(agent->setDestination({100, 0, 100}));  // a script asking every frame
  t.run(1.0);
  EXPECT_EQ(walker->position(), Vec3(-6, 0, -6));
  EXPECT_FALSE(agent->hasPath());
  EXPECT_EQ(agent->pathStatus(), NavMeshAgent::Invalid);
  EXPECT_EQ(t->log().count("no navigation mesh near the destination"), 1u);
}

TEST_F(NavMeshAgentTest, WarpPutsTheAgentOnTheMesh) {
  agent->warp({5, 3, 5});
  EXPECT_NEAR(walker->position().y, 0.0f, 0.2f);
  EXPECT_NEAR(walker->position().x, 5.0f, 1e-3f);
  EXPECT_FALSE(agent->hasPath());
}

TEST(NavMeshTest, NoStaticGeometryMeansNoMesh) {
  TestRuntime t{{.withGame = false}};
  t.load(json::parse(R"({"objects": [
    {"name": "Crate", "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]},
    {"name": "Walker", "components": [{"type": "NavMeshAgent"}]}]})"));
  EXPECT_FALSE(NavMeshWorld::of(t.rt())->hasMesh());
  EXPECT_FALSE(t.get<NavMeshAgent>("Walker").setDestination({1, 0, 1}));
}

TEST(NavMeshTest, CollidersPastTheRangeOfCoordinatesGiveNoMeshAndOneError) {
  const char* cases[] = {
      // Each in range, but the span between them overflows.
      R"([{"name": "East", "position": [3e38, 0, 0], "components": [{"type": "BoxCollider"}]},
          {"name": "West", "position": [-3e38, 0, 0], "components": [{"type": "BoxCollider"}]}])",
      // Scaled past the range.
      R"([{"name": "Plain", "scale": [3e38, 1, 3e38], "components": [{"type": "BoxCollider", "size": [10, 1, 10]}]}])",
      // One far above, one far below.
      R"([{"name": "Sky", "position": [0, 3.4e38, 0], "components": [{"type": "BoxCollider"}]},
          {"name": "Pit", "position": [0, -3.4e38, 0], "components": [{"type": "BoxCollider"}]}])",
  };
  for (const char* objects : cases) {
    SCOPED_TRACE(objects);
    TestRuntime t{{.withGame = false}};
    t.load(json{{"objects", json::parse(objects)}});
    EXPECT_FALSE(NavMeshWorld::of(t.rt())->hasMesh());
    EXPECT_EQ(t->log().count("Navigation: the static colliders reach past the range of coordinates"), 1u);
    EXPECT_EQ(t->activeScene()->roots().size(), json::parse(objects).size()) << "the scene itself loads";
  }
}

// Is there walkable mesh right at `p` (within a few cells)?
bool walkableAt(TestRuntime& t, Vec3 p, float& y) {
  Vec3 on;
  if (!NavMeshWorld::of(t.rt())->samplePosition(p, {0.3f, 2.0f, 0.3f}, on)) return false;
  y = on.y;
  return std::abs(on.x - p.x) < 0.05f && std::abs(on.z - p.z) < 0.05f;
}

TEST(NavMeshTest, EveryStaticColliderKindIsWalkable) {
  TestRuntime t{{.withGame = false}};
  // A dome (sphere) whose top is at y = 2, a log (capsule on its side) whose top is at y = 1, and
  // a tall pillar (upright capsule) whose top is at y = 3.
  t.load(json::parse(R"({"objects": [
    {"name": "Dome", "position": [0, -18, 0], "components": [{"type": "SphereCollider", "radius": 20}]},
    {"name": "Log", "position": [60, -1, 0], "rotation": [0, 0, 90], "components": [
      {"type": "CapsuleCollider", "radius": 2, "height": 30}]},
    {"name": "Pillar", "position": [0, 0, 60], "scale": [2, 1, 2], "components": [
      {"type": "CapsuleCollider", "radius": 2, "height": 6, "center": [0, 0, 0]}]}]})"));
  float y = 0;
  ASSERT_TRUE(walkableAt(t, {0, 2, 0}, y));
  EXPECT_NEAR(y, 2.0f, 0.2f);
  ASSERT_TRUE(walkableAt(t, {68, 1, 0}, y)) << "along the log";
  EXPECT_NEAR(y, 1.0f, 0.2f);
  ASSERT_TRUE(walkableAt(t, {0, 4, 60}, y)) << "the pillar's rounded top, four wide by its scale";
  EXPECT_NEAR(y, 4.0f, 0.25f);
  EXPECT_FALSE(walkableAt(t, {80, 1, 0}, y)) << "past the log's end";
  EXPECT_FALSE(walkableAt(t, {60, 1, 3}, y)) << "beside the log";
}

TEST(NavMeshTest, SeveralSurfacesAndScenesLoadedAdditively) {
  TestRuntime t{{.withGame = false}};
  t.load(json::parse(R"({"objects": [
    {"name": "Park", "components": [{"type": "NavMeshSurface"}], "children": [
      {"name": "Lawn", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [10, 1, 10]}]}]},
    {"name": "Roof", "position": [30, 9.5, 0], "components": [{"type": "BoxCollider", "size": [10, 1, 10]}]}]})"));
  float y = 0;
  EXPECT_TRUE(walkableAt(t, {0, 0, 0}, y));
  EXPECT_FALSE(walkableAt(t, {30, 10, 0}, y)) << "not under a surface";

  // A second scene with a surface of its own joins the mesh when it loads.
  t.load(json::parse(R"({"objects": [
    {"name": "Harbour", "components": [{"type": "NavMeshSurface"}], "children": [
      {"name": "Pier", "position": [0, 1.5, 40], "components": [{"type": "BoxCollider", "size": [4, 1, 20]}]}]}]})"),
         "Harbour", true);
  EXPECT_TRUE(walkableAt(t, {0, 0, 0}, y));
  ASSERT_TRUE(walkableAt(t, {0, 2, 40}, y));
  EXPECT_NEAR(y, 2.0f, 0.2f);
  EXPECT_FALSE(walkableAt(t, {30, 10, 0}, y));
}

// An agent on a physical body (a character with a Rigidbody) drives it: the body is kinematic
// while the agent steers and goes back to physics when it arrives.
TEST(NavMeshTest, AnAgentDrivesItsRigidbody) {
  TestRuntime t{{.withGame = false}};
  t.load(json::parse(R"({"objects": [
    {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [30, 1, 30]}]},
    {"name": "Girl", "position": [-8, 0, 0], "components": [
      {"type": "Rigidbody", "constraints": 112}, {"type": "CapsuleCollider", "center": [0, 1, 0], "radius": 0.3},
      {"type": "NavMeshAgent", "speed": 4}]}]})"));
  auto& agent = t.get<NavMeshAgent>("Girl");
  auto& body = t.get<Rigidbody>("Girl");
  SceneObject& girl = t.obj("Girl");
  t.run(0.5);
  ASSERT_TRUE(agent.setDestination({8, 0, 0}));
  t.run(2.0);
  EXPECT_TRUE(body.isKinematic);
  EXPECT_NEAR(girl.position().x, 0.0f, 0.3f) << "at the agent's speed";
  EXPECT_NEAR(girl.position().y, 0.0f, 0.05f) << "gravity does not fight the agent";
  t.run(2.5);
  EXPECT_FALSE(agent.hasPath());
  EXPECT_FALSE(body.isKinematic) << "handed back to physics on arrival";
  EXPECT_NEAR(girl.position().x, 8.0f, 0.05f);
  t.run(1.0);
  EXPECT_NEAR(girl.position().y, 0.0f, 0.05f) << "stands on the floor";

  // Disabling the agent mid-way hands the body back too.
  ASSERT_TRUE(agent.setDestination({-8, 0, 0}));
  t.run(1.0);
  ASSERT_TRUE(body.isKinematic);
  agent.setEnabled(false);
  EXPECT_FALSE(body.isKinematic);
}

}  // namespace
