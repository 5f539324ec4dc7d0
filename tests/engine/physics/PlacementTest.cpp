// Static colliders follow their objects: moved themselves, through an ancestor, after re-parenting
// and in the frame their objects go away.
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/support/TestRuntime.h"

using namespace eng;
using nlohmann::json;
using testsupport::TestRuntime;

namespace {

const json kScene = json::parse(R"({"objects": [
  {"name": "Root", "children": [{"name": "Mid", "children": [
    {"name": "Wall", "components": [{"type": "BoxCollider", "size": [1, 1, 1]}]}]}]},
  {"name": "Carrier", "position": [0, 0, 20]},
  {"name": "Post", "position": [0, 0, -20], "components": [{"type": "BoxCollider", "size": [1, 1, 1]}]}
]})");

struct PlacementTest : ::testing::Test {
  TestRuntime t{{.withGame = false}};
  void SetUp() override { t.load(kScene); }
  // The name of what a ray straight down onto (x, z) hits first, or "".
  std::string below(float x, float z) {
    t.frames(2);  // at least one fixed step
    RaycastHit hit;
    if (!PhysicsWorld::of(t.rt())->raycast({x, 10, z}, {0, -1, 0}, 20, hit)) return "";
    return hit.collider->object().name();
  }
};

TEST_F(PlacementTest, ACollidersPlaceFollowsItsObjectAndEveryAncestor) {
  ASSERT_EQ(below(0, 0), "Wall");
  t.obj("Root").setPosition({5, 0, 0});
  EXPECT_EQ(below(0, 0), "");
  EXPECT_EQ(below(5, 0), "Wall");
  t.obj("Root/Mid").setLocalPosition({0, 0, 3});
  EXPECT_EQ(below(5, 3), "Wall");
  t.obj("Root/Mid/Wall").setLocalPosition({-5, 0, 0});
  EXPECT_EQ(below(0, 3), "Wall");
  // Re-parented (keeping its place), it follows the new parent and no longer the old one.
  t.obj("Root/Mid/Wall").setParent(&t.obj("Carrier"));
  EXPECT_EQ(below(0, 3), "Wall");
  t.obj("Carrier").setPosition({0, 0, 30});
  t.obj("Root").setPosition({50, 0, 0});
  EXPECT_EQ(below(0, 13), "Wall");
  EXPECT_EQ(below(50, 3), "");
}

TEST_F(PlacementTest, AColliderLeftOnAnObjectStillFollowsItWhenAnotherGoes) {
  SceneObject& post = t.obj("Post");
  auto& second = post.addComponent<BoxCollider>();
  second.center = Vec3(0, 0, 4);
  ASSERT_EQ(below(0, -16), "Post");
  second.setEnabled(false);
  post.setPosition({8, 0, -20});
  EXPECT_EQ(below(8, -20), "Post");
  EXPECT_EQ(below(8, -16), "");
  // Moved along with its parent as well.
  post.setParent(&t.obj("Carrier"));
  t.obj("Carrier").setPosition({0, 0, 40});
  EXPECT_EQ(below(8, 0), "Post");
}

TEST_F(PlacementTest, AnObjectMovedAndDestroyedInOneFrameLeavesNothingBehind) {
  t.obj("Post").setPosition({3, 0, -20});
  t->destroy(t.obj("Post"));
  t.obj("Root").setPosition({0, 0, -20});
  EXPECT_EQ(below(3, -20), "");
  EXPECT_EQ(below(0, -20), "Wall");
}

}  // namespace
