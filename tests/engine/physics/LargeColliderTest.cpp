// Queries and ground contact against colliders far larger than the things that touch them: city
// floors hundreds of metres to kilometres across under a character's short ground ray.
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/support/TestRuntime.h"

using namespace eng;
using nlohmann::json;
using testsupport::TestRuntime;

namespace {

// A flat floor `size` across and 1 thick, its top at y = `top`, centred on the origin. An empty
// navigation surface keeps the floor out of the navigation mesh, which these tests do not need.
json floorScene(float size, float top = 0.0f) {
  return {{"objects",
           {{{"name", "Floor"},
             {"position", {0, top - 0.5f, 0}},
             {"components", {{{"type", "BoxCollider"}, {"size", {size, 1, size}}}}}},
            {{"name", "NoNavigation"}, {"components", {{{"type", "NavMeshSurface"}}}}}}}};
}

struct RayCase {
  float floor;   // floor size
  float length;  // ray length
};

class LargeFloorRayTest : public ::testing::TestWithParam<RayCase> {};

TEST_P(LargeFloorRayTest, DownwardRaysHitTheTopEverywhere) {
  const auto [size, length] = GetParam();
  TestRuntime t({.withGame = false});
  t.load(floorScene(size));
  PhysicsWorld& w = *PhysicsWorld::of(t.rt());
  // The ray starts a little above the top (a character's feet lift), at points all over the floor.
  const float lift = std::min(0.1f, length * 0.5f);
  int misses = 0, wrong = 0;
  for (int i = 0; i < 40; ++i)
    for (int j = 0; j < 10; ++j) {
      const float x = (float(i) / 39.0f - 0.5f) * size * 0.9f + 0.013f * float(j);
      const float z = (float(j) / 9.0f - 0.5f) * size * 0.9f - 0.007f * float(i);
      RaycastHit hit;
      if (!w.raycast({x, lift, z}, {0, -1, 0}, length, hit)) {
        ++misses;
        continue;
      }
      if (std::abs(hit.distance - lift) > 1e-3f || std::abs(hit.point.y) > 1e-3f || hit.normal.y < 0.999f) {
        if (wrong++ == 0) ADD_FAILURE() << "at " << x << ", " << z << ": distance " << hit.distance << " point y " << hit.point.y << " normal y " << hit.normal.y;
      }
    }
  EXPECT_EQ(misses, 0);
  EXPECT_EQ(wrong, 0);
}

TEST_P(LargeFloorRayTest, RaysFromFarAwayHitTheSideAndTheTop) {
  const auto [size, length] = GetParam();
  TestRuntime t({.withGame = false});
  t.load(floorScene(size));
  PhysicsWorld& w = *PhysicsWorld::of(t.rt());
  RaycastHit hit;
  // Along the ground toward the side face, starting `length` / 2 out.
  const float out = length * 0.5f;
  ASSERT_TRUE(w.raycast({size * 0.5f + out, -0.5f, size * 0.1f}, {-1, 0, 0}, length, hit));
  EXPECT_NEAR(hit.distance, out, 1e-3f * std::max(1.0f, out));
  EXPECT_NEAR(hit.normal.x, 1.0f, 1e-4f);
  // Slanting down onto the top from `length` / 2 above.
  const Vec3 dir = glm::normalize(Vec3(1, -2, 0.5f));
  const Vec3 from = Vec3(-size * 0.2f, 0, size * 0.3f) - dir * out;
  ASSERT_TRUE(w.raycast(from, dir, length, hit));
  EXPECT_NEAR(hit.distance, out, 1e-3f * std::max(1.0f, out));
  EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f * std::max(1.0f, out));
  // Too short to reach: no hit.
  EXPECT_FALSE(w.raycast(from, dir, out * 0.99f, hit));
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeFloorRayTest,
                         ::testing::Values(RayCase{10, 0.3f}, RayCase{10, 20}, RayCase{400, 0.3f}, RayCase{400, 50},
                                           RayCase{1000, 0.3f}, RayCase{1000, 800}, RayCase{5000, 0.3f},
                                           RayCase{5000, 6000}),
                         [](const auto& info) {
                           return "Floor" + std::to_string(int(info.param.floor)) + "Ray" +
                                  std::to_string(int(info.param.length * 10));
                         });

class LargeFloorWalkTest : public ::testing::TestWithParam<float> {};

// A script-moved capsule walking across the floor stands on it in every frame.
TEST_P(LargeFloorWalkTest, CharacterControllerStaysGrounded) {
  const float size = GetParam();
  TestRuntime t({.withGame = false});
  json scene = floorScene(size, 3.0f);
  scene["objects"].push_back({{"name", "Player"},
                              {"position", {size * 0.3f, 3.5f, -size * 0.2f}},
                              {"components", {{{"type", "CharacterController"}, {"center", {0, 1, 0}}}}}});
  t.load(scene);
  auto& cc = *t.obj("Player").getComponent<CharacterController>();
  for (int i = 0; i < 30; ++i) cc.move({0, -0.2f, 0});
  ASSERT_TRUE(cc.isGrounded());
  // Back and forth over a few metres, in steps of a running character's frame.
  int airborne = 0;
  for (int i = 0; i < 500; ++i) {
    const float way = (i / 50) % 2 == 0 ? 1.0f : -1.0f;
    cc.move(Vec3(0.11f, -0.1f, 0.07f) * Vec3(way, 1, way));
    if (!cc.isGrounded()) ++airborne;
  }
  EXPECT_EQ(airborne, 0);
  EXPECT_NEAR(t.obj("Player").position().y, 3.0f, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeFloorWalkTest, ::testing::Values(40.0f, 400.0f, 1000.0f, 5000.0f),
                         [](const auto& info) { return "Floor" + std::to_string(int(info.param)); });

}  // namespace
