// Queries over a world with many static colliders (enough that they are packed into one tree):
// rays, sweeps and overlaps keep finding them as single ones move, go, come back and arrive, also
// after enough changes that the tree is packed again.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/support/TestRuntime.h"

using namespace eng;
using nlohmann::json;
using testsupport::TestRuntime;

namespace {

constexpr int kSide = 12;  // posts on a 3 m grid

std::string postName(int i, int j) { return "Post " + std::to_string(i) + " " + std::to_string(j); }

struct LargeWorldQueryTest : ::testing::Test {
  TestRuntime t{{.withGame = false}};
  void SetUp() override {
    json objects = json::array();
    for (int i = 0; i < kSide; ++i)
      for (int j = 0; j < kSide; ++j)
        objects.push_back({{"name", postName(i, j)},
                           {"position", {i * 3.0f, 0.0f, j * 3.0f}},
                           {"components", {{{"type", "BoxCollider"}, {"size", {1, 1, 1}}}}}});
    t.load({{"objects", objects}});
    t.frames(2);
  }
  PhysicsWorld& world() { return *PhysicsWorld::of(t.rt()); }
  // What a ray straight down onto (x, z) hits first, or "".
  std::string below(float x, float z) {
    RaycastHit hit;
    if (!world().raycast({x, 10, z}, {0, -1, 0}, 20, hit)) return "";
    return hit.collider->object().name();
  }
  void expectGridAsPlaced(const char* when) {
    SCOPED_TRACE(when);
    for (int i = 0; i < kSide; ++i)
      for (int j = 0; j < kSide; ++j) {
        if (i == 5 && j == 5) continue;  // the one that moved away
        EXPECT_EQ(below(i * 3.0f, j * 3.0f), postName(i, j));
        EXPECT_EQ(below(i * 3.0f + 1.5f, j * 3.0f), "") << "between posts";
      }
  }
};

TEST_F(LargeWorldQueryTest, RaysFindEveryPostAsPostsMoveGoComeBackAndArrive) {
  SceneObject& moved = t.obj(postName(5, 5));
  moved.setPosition({100, 0, 100});
  t.frames(2);  // at least one fixed step
  EXPECT_EQ(below(15, 15), "") << "not where it was";
  EXPECT_EQ(below(100, 100), postName(5, 5));
  moved.setPosition({-50, 0, 0});  // moved again, from among the newcomers
  t.frames(2);  // at least one fixed step
  EXPECT_EQ(below(100, 100), "");
  EXPECT_EQ(below(-50, 0), postName(5, 5));

  SceneObject& hidden = t.obj(postName(2, 2));
  hidden.getComponent<BoxCollider>()->setEnabled(false);
  t.frames(2);  // at least one fixed step
  EXPECT_EQ(below(6, 6), "");
  hidden.getComponent<BoxCollider>()->setEnabled(true);
  t.frames(2);  // at least one fixed step
  EXPECT_EQ(below(6, 6), postName(2, 2)) << "back where it stood";

  SceneObject& late = t.rt().createObject("Late");
  late.setPosition({200, 0, 0});
  late.addComponent<BoxCollider>();
  EXPECT_EQ(below(200, 0), "Late") << "found before any step";
  expectGridAsPlaced("a few changes");

  // Enough posts moving and back again that the tree is packed anew.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < kSide; ++j) t.obj(postName(i, j)).setPosition({i * 3.0f, 0, j * 3.0f + 60.0f});
  t.frames(2);  // at least one fixed step
  EXPECT_EQ(below(0, 0), "");
  EXPECT_EQ(below(3, 63), postName(1, 1));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < kSide; ++j) t.obj(postName(i, j)).setPosition({i * 3.0f, 0, j * 3.0f});
  t.frames(2);  // at least one fixed step
  expectGridAsPlaced("packed again");
  EXPECT_EQ(below(200, 0), "Late");
  EXPECT_EQ(below(-50, 0), postName(5, 5));
}

TEST_F(LargeWorldQueryTest, SweepsAndOverlapsFindTheNearestPostsOfALargeWorld) {
  RaycastHit hit;
  // Along the row z = 9 from beyond its last post: the nearest is the last one, its near face at x 33.5.
  ASSERT_TRUE(world().sphereCast({40, 0, 9}, 0.25f, {-1, 0, 0}, 50, hit));
  EXPECT_EQ(hit.collider->object().name(), postName(11, 3));
  EXPECT_NEAR(hit.distance, 40.0f - 33.5f - 0.25f, 0.02f);
  EXPECT_FALSE(world().sphereCast({40, 0, 10.5f}, 0.25f, {-1, 0, 0}, 50, hit)) << "between the rows";

  const auto overlapping = world().overlapSphere({7.5f, 0, 6}, 1.1f);
  ASSERT_EQ(overlapping.size(), 2u);
  EXPECT_EQ(overlapping[0]->object().name(), postName(2, 2));
  EXPECT_EQ(overlapping[1]->object().name(), postName(3, 2));
}

}  // namespace
