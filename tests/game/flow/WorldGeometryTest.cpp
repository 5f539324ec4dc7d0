// The shipped world's geometry: everyone the story places stands on ground, and the route's trigger
// volumes can be reached on foot from the player's start (a navigation path exists).
#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/nav/NavMeshWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/game/flow/FlowFixture.h"

using eng::Vec3;

namespace {

std::filesystem::path shippedData() {
  return testsupport::sourceDir() / "data";
}

struct Spot {
  const char* what;
  Vec3 p;
  float above;  // how far above the ground the story puts it (a sitting body is on a seat)
};

// Hand-over and placement positions of the story, in the scene that holds each.
const Spot kCity[] = {
    {"the boy at the opening's hand-over", {7.750151f, -1.2658f, -4.08358f}, 0.0f},
    {"the girl at the opening's hand-over", {-6.74f, -1.205f, 4.152f}, 0.1f},
    {"the girl waiting at the race", {1218.606f, 20.498f, 1079.028f}, 0.5f},
    {"the side character's fall at the harbour", {1051.777f, 17.61744f, 446.9494f}, 0.0f},
};
const Spot kStartgame[] = {
    {"the player ashore after the rescue", {1112.75f, 20.10424f, 564.44f}, 0.15f},
    {"the player at the home-coming", {1101.496f, 19.932f, 592.713f}, 0.0f},
    {"the player on the sofa in the home", {-0.42f, -1.092f, -2.89f}, 0.4f},
};

struct WorldGeometry : ::testing::TestWithParam<const char*> {
  testsupport::TestRuntime t{{.dataDir = shippedData()}};
  void SetUp() override {
    ASSERT_TRUE(t->scenes().loadNow(GetParam()));
    t.frames(1);
  }
  // The first solid surface below a point, or nothing.
  std::optional<Vec3> groundBelow(Vec3 p) {
    eng::RaycastHit hit;
    auto* physics = eng::PhysicsWorld::of(t.rt());
    if (!physics->raycast(p + Vec3(0, 2, 0), Vec3(0, -1, 0), 6.0f, hit, false, t->findPath("Player")))
      return std::nullopt;
    return hit.point;
  }
};

TEST_P(WorldGeometry, EveryStoryPositionStandsOnGround) {
  const std::string scene = GetParam();
  auto check = [&](const Spot& s) {
    auto g = groundBelow(s.p);
    ASSERT_TRUE(g) << s.what << ": nothing below";
    EXPECT_GE(s.p.y - g->y, -0.1f) << s.what << ": under the ground at " << g->y;
    EXPECT_LE(s.p.y - g->y, s.above + 0.2f) << s.what << ": floating above the ground at " << g->y;
  };
  if (scene == "City")
    for (const auto& s : kCity) check(s);
  else
    for (const auto& s : kStartgame) check(s);
  // Every coin point and spot of the world has ground under it, and the player's spawn too.
  auto* player = t->findPath("Player");
  ASSERT_NE(player, nullptr);
  auto g = groundBelow(player->position());
  ASSERT_TRUE(g);
  EXPECT_NEAR(g->y, player->position().y, 0.2f) << "the player's spawn";
  auto* coins = t->findPath("World/Coins");
  ASSERT_NE(coins, nullptr);
  for (auto* c : coins->children()) EXPECT_TRUE(groundBelow(c->position())) << c->name();
}

TEST_P(WorldGeometry, TheRouteVolumesAreReachableOnFoot) {
  auto* nav = eng::NavMeshWorld::of(t.rt());
  ASSERT_TRUE(nav->hasMesh());
  auto onMesh = [&](Vec3 p, const std::string& what) {
    Vec3 m;
    EXPECT_TRUE(nav->samplePosition(p, Vec3(3, 4, 3), m)) << what << " is off the navigation mesh";
    return m;
  };
  const Vec3 start = onMesh(t->findPath("Player")->position(), "the player's spawn");
  // Places that a walk has to reach: the route's doors and water, and where the story leads.
  std::vector<std::pair<std::string, Vec3>> goals;
  const std::string scene = GetParam();
  if (scene == "City") {
    goals = {{"the pub door", t->findPath("Story/Pub Door")->position() + Vec3(0, -1.5f, -2)},
             {"the race start", t->findPath("World/Spots/Race Start")->position()},
             {"the harbour", {1051.777f, 17.62f, 446.9f}},
             {"the fairground", t->findPath("World/Spots/Fairground")->position()},
             {"the helicopter pad", t->findPath("World/Spots/Helicopter Pad")->position()}};
    // The mission chain's volumes that the player walks into.
    for (const char* v : {"Errand/Step 0 Meet", "Errand/Step 2 Pick Up", "Errand/Step 3 Pick Up", "Errand/Step 4 Pick Up",
                          "Errand/Step 5 Drop Off", "Pizza/Shop Counter", "Pizza/Step 17 Load", "Pizza/Step 18 Deliver",
                          "Sport/Spot"}) {
      auto* o = t->findPath(std::string("Story/Missions/") + v);
      ASSERT_NE(o, nullptr) << v;
      goals.emplace_back(v, o->position());
    }
  } else {
    goals = {{"the lake shore", {1112.75f, 20.1f, 564.44f}}, {"the slipway's foot", {1126.0f, 17.0f, 575.0f}},
             {"the home-coming", {1101.496f, 19.932f, 592.713f}}, {"the home", {0.0f, -1.27f, -5.0f}}};
  }
  for (auto& [what, p] : goals) {
    const Vec3 end = onMesh(p, what);
    eng::NavMeshWorld::Path path;
    ASSERT_TRUE(nav->findPath(start, end, path)) << what;
    const Vec3 last = path.corners.empty() ? start : path.corners.back();
    EXPECT_FALSE(path.partial) << what << " cannot be reached from the player's spawn; the way ends at (" << last.x
                               << ", " << last.y << ", " << last.z << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, WorldGeometry, ::testing::Values("City", "Startgame"));

}  // namespace
