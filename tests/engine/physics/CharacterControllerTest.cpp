// The script-moved capsule: standing on ground, walking off an edge, sliding along walls, steps,
// and trigger volumes seeing it.
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "tests/engine/physics/PhysicsTestSupport.h"
#include "tests/support/TestRuntime.h"

using namespace eng;
using nlohmann::json;
using physics_test::Recorder;
using testsupport::TestRuntime;

namespace {

// Ground top at y = 0 from x = -5 to 5; a wall along x = 3 for z > 0; a 0.2 high step and a 0.6
// high block further along -z.
const json kScene = json::parse(R"({"objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [10, 1, 20]}]},
  {"name": "Wall", "position": [3.5, 2, 5], "components": [{"type": "BoxCollider", "size": [1, 4, 10]}]},
  {"name": "Step", "position": [0, 0.1, -4], "components": [{"type": "BoxCollider", "size": [4, 0.2, 1]}]},
  {"name": "Block", "position": [0, 0.3, -7], "components": [{"type": "BoxCollider", "size": [4, 0.6, 1]}]},
  {"name": "Player", "position": [0, 1.5, 0], "components": [
    {"type": "CharacterController", "center": [0, 1, 0]}, {"type": "Recorder"}]}
]})");

struct CharacterControllerTest : ::testing::Test {
  TestRuntime t{{.withGame = false}};
  CharacterController* cc = nullptr;
  SceneObject* player = nullptr;
  void SetUp() override {
    t->registry().add<Recorder>("Recorder");
    t.load(kScene);
    player = &t.obj("Player");
    cc = player->getComponent<CharacterController>().get();
  }
  // Walks with a little gravity pull each call, as scripts do.
  int walk(Vec3 horizontal, int times) {
    int flags = 0;
    for (int i = 0; i < times; ++i) flags |= cc->move(horizontal + Vec3(0, -0.1f, 0));
    return flags;
  }
};

TEST_F(CharacterControllerTest, FallsOntoTheGroundAndStandsThere) {
  EXPECT_FALSE(cc->isGrounded());
  int flags = 0;
  for (int i = 0; i < 30 && !(flags & CharacterController::Below); ++i) flags = cc->move({0, -0.2f, 0});
  EXPECT_EQ(flags, CharacterController::Below);
  EXPECT_TRUE(cc->isGrounded());
  const float y = player->position().y;
  EXPECT_GE(y, 0.0f);
  EXPECT_LE(y, cc->skinWidth + 0.01f);
  // Standing: pressing down keeps it grounded at the same height.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(cc->move({0, -0.05f, 0}), CharacterController::Below);
  EXPECT_NEAR(player->position().y, y, 1e-3f);
  // A jump leaves the ground.
  EXPECT_EQ(cc->move({0, 0.5f, 0}), CharacterController::None);
  EXPECT_FALSE(cc->isGrounded());
}

TEST_F(CharacterControllerTest, WalkingOffTheEdgeFalls) {
  walk({0, 0, 0}, 20);
  ASSERT_TRUE(cc->isGrounded());
  walk({-0.25f, 0, 0}, 18);  // to x = -4.5: the capsule still overhangs the ground
  EXPECT_TRUE(cc->isGrounded());
  walk({-0.25f, 0, 0}, 6);   // x = -6: past the edge
  EXPECT_FALSE(cc->isGrounded());
  const float y = player->position().y;
  walk({0, 0, 0}, 5);
  EXPECT_LT(player->position().y, y - 0.4f);
}

TEST_F(CharacterControllerTest, SlidesAlongAWall) {
  walk({0, 0, 0}, 20);
  // Diagonally into the wall at x = 3: x stops short of it, z keeps going.
  const int flags = walk({0.2f, 0, 0.2f}, 30);
  EXPECT_TRUE(flags & CharacterController::Sides);
  EXPECT_TRUE(flags & CharacterController::Below);
  EXPECT_LE(player->position().x, 3.0f - cc->radius + 1e-3f);
  EXPECT_GT(player->position().x, 3.0f - cc->radius - cc->skinWidth - 0.05f);
  EXPECT_GT(player->position().z, 5.0f);
  EXPECT_TRUE(cc->isGrounded());
  // velocity() is the last move's displacement over the frame time (no frame ran: zero).
  EXPECT_EQ(cc->velocity(), Vec3(0.0f));
}

TEST_F(CharacterControllerTest, ClimbsStepsUpToStepOffsetOnly) {
  walk({0, 0, 0}, 20);
  walk({0, 0, -0.1f}, 70);  // over the 0.2 step at z = -4, then up to the 0.6 block at z = -6.5
  EXPECT_LT(player->position().z, -5.0f);
  EXPECT_GT(player->position().z, -6.5f + cc->radius - 1e-3f);
  EXPECT_LT(player->position().z, -6.5f + cc->radius + cc->skinWidth + 0.05f);
  EXPECT_NEAR(player->position().y, 0.0f, cc->skinWidth + 0.01f);
}

TEST_F(CharacterControllerTest, VelocityIsTheMoveOverTheFrameTime) {
  walk({0, 0, 0}, 20);
  struct Mover : Component {
    void update() override { object().getComponent<CharacterController>()->move({0.1f, -0.01f, 0}); }
  };
  t->registry().add<Mover>("Mover");
  player->addComponent<Mover>();
  t.frames(3);
  EXPECT_NEAR(cc->velocity().x, 0.1f * 60.0f, 1e-2f);
  EXPECT_NEAR(cc->velocity().y, 0.0f, 1e-3f);
}

TEST_F(CharacterControllerTest, TriggerVolumesReportTheController) {
  SceneObject& zone = t->createObject("Zone");
  zone.setPosition({0, 1, 3});
  zone.addComponent<BoxCollider>().isTrigger = true;
  auto& zoneRec = zone.addComponent<Recorder>();
  walk({0, 0, 0}, 20);
  t.frames(2);
  EXPECT_TRUE(zoneRec.events.empty());
  walk({0, 0, 0.25f}, 12);  // into the zone
  t.frames(2);
  EXPECT_EQ(zoneRec.events, std::vector<std::string>{"enter Player"});
  EXPECT_EQ(t.get<Recorder>("Player").events, std::vector<std::string>{"enter Zone"});
  walk({0, 0, 0.25f}, 12);  // out the other side
  t.frames(2);
  EXPECT_EQ(zoneRec.events, (std::vector<std::string>{"enter Player", "exit Player"}));
}

TEST_F(CharacterControllerTest, DynamicBodiesAreObstaclesToo) {
  walk({0, 0, 0}, 20);
  SceneObject& crate = t->createObject("Crate");
  crate.setPosition({0, 0.5f, 2});
  auto& rb = crate.addComponent<Rigidbody>();
  rb.isKinematic = true;
  crate.addComponent<BoxCollider>();
  const int flags = walk({0, 0, 0.2f}, 20);
  EXPECT_TRUE(flags & CharacterController::Sides);
  EXPECT_LE(player->position().z, 2.0f - 0.5f - cc->radius + 1e-3f);
}

TEST_F(CharacterControllerTest, ADisabledControllerDoesNotMove) {
  cc->setEnabled(false);
  EXPECT_EQ(cc->move({1, 0, 0}), CharacterController::None);
  EXPECT_EQ(player->position(), Vec3(0, 1.5f, 0));
  EXPECT_TRUE(t->log().contains("disabled or inactive"));
}

}  // namespace
