#include "engine/kits/ThirdPersonController.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/anim/Animator.h"
#include "engine/input/Input.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "tests/support/TestRuntime.h"

namespace eng {
namespace {

using json = nlohmann::json;

testsupport::TestOptions engineOnly() {
  testsupport::TestOptions o;
  o.withGame = false;
  return o;
}

// Stands in for the game's footsteps: records every call of the hook.
class CountingSteps : public ThirdPersonController {
 public:
  std::vector<float> lengths;
  bool startedBase = false;

 protected:
  void onStart() override {
    ThirdPersonController::onStart();
    startedBase = true;
  }
  void ProgressStepCycle(float speed) override { lengths.push_back(speed); }
};

json character(Vec3 at, const char* controller = "CountingSteps") {
  return {{"name", "Walker"},
          {"position", {at.x, at.y, at.z}},
          {"components",
           {{{"type", "Rigidbody"}, {"constraints", 112}},
            {{"type", "CapsuleCollider"}, {"center", {0, 1, 0}}, {"height", 2}, {"radius", 0.4}},
            {{"type", controller}},
            {{"type", "ThirdPersonUserControl"}}}}};
}

json ground(Vec3 at, Vec3 size) {
  return {{"name", "Ground"},
          {"position", {at.x, at.y, at.z}},
          {"components", {{{"type", "BoxCollider"}, {"size", {size.x, size.y, size.z}}}}}};
}

struct TpcFixture : ::testing::Test {
  testsupport::TestRuntime t{engineOnly()};
  ScriptedInput& input = Input::of(t.rt())->scripted();

  void SetUp() override { t->registry().add<CountingSteps, ThirdPersonController>("CountingSteps"); }
};

TEST_F(TpcFixture, StepHookRunsWithTheMoveLengthOnlyWhileNotCrouching) {
  t.load({{"objects", {ground({0, -0.5f, 0}, {40, 1, 40}), character({0, 0, 0})}}});
  auto& c = t.get<CountingSteps>("Walker");
  t.frames(10);  // settle
  ASSERT_TRUE(c.startedBase);
  ASSERT_TRUE(c.isGrounded());

  // Walking forward at full and half input: one call per fixed step (50 per second), that step's length.
  c.lengths.clear();
  input.holdAxis("Vertical", 1.0f);
  t.run(1.0);
  EXPECT_EQ(c.lengths, std::vector<float>(50, 1.0f));
  EXPECT_GT(t.obj("Walker").position().z, 2.0f);
  c.lengths.clear();
  input.holdAxis("Vertical", 0.5f);
  t.run(0.2);
  EXPECT_EQ(c.lengths, std::vector<float>(10, 0.5f));

  // Crouched: the hook is not called at all, and the capsule is lower.
  c.lengths.clear();
  input.holdKey(Key::C);
  t.run(0.5);
  EXPECT_TRUE(c.crouching());
  EXPECT_FLOAT_EQ(t.get<CapsuleCollider>("Walker").height, 1.0f);
  EXPECT_TRUE(c.lengths.empty());

  // Standing up again restores the capsule and the calls.
  input.holdKey(Key::C, false);
  t.run(0.2);
  EXPECT_FALSE(c.crouching());
  EXPECT_FLOAT_EQ(t.get<CapsuleCollider>("Walker").height, 2.0f);
  EXPECT_EQ(c.lengths.size(), 10u);

  // At rest the controller still reports every update, with a zero length.
  c.lengths.clear();
  input.releaseAll();
  t.run(0.2);
  EXPECT_EQ(c.lengths, std::vector<float>(10, 0.0f));
}

TEST_F(TpcFixture, GroundCheckInTheAirAndOnABox) {
  t.load({{"objects", {ground({0, 0.5f, 0}, {2, 1, 2}), character({10, 5, 0})}}});
  auto& c = t.get<CountingSteps>("Walker");
  t.frames(2);
  EXPECT_FALSE(c.isGrounded());  // nothing below

  // Put it on top of the box.
  t.obj("Walker").setPosition({0, 1.0f, 0});
  t.get<Rigidbody>("Walker").setVelocity(Vec3(0.0f));
  t.frames(10);
  EXPECT_TRUE(c.isGrounded());
  EXPECT_NEAR(t.obj("Walker").position().y, 1.0f, 0.05f);

  // A jump leaves the ground and lands again.
  input.holdButton("Jump");
  t.frames(2);
  input.holdButton("Jump", false);
  t.frames(3);
  EXPECT_FALSE(c.isGrounded());
  EXPECT_GT(t.obj("Walker").position().y, 1.05f);
  t.run(2.0);
  EXPECT_TRUE(c.isGrounded());
}

TEST_F(TpcFixture, MultipliersAreReflectedAndScaleTheWalk) {
  t.load({{"objects",
           {ground({0, -0.5f, 0}, {60, 1, 60}),
            character({0, 0, 0}, "ThirdPersonController"),
            {{"name", "Fast"},
             {"position", {5, 0, 0}},
             {"components",
              {{{"type", "Rigidbody"}, {"constraints", 112}},
               {{"type", "CapsuleCollider"}, {"center", {0, 1, 0}}, {"radius", 0.4}},
               {{"type", "ThirdPersonController"}, {"m_MoveSpeedMultiplier", 2.0}, {"m_AnimSpeedMultiplier", 1.2}},
               {{"type", "ThirdPersonUserControl"}}}}}}}});
  auto& normal = t.get<ThirdPersonController>("Walker");
  auto& fast = t.get<ThirdPersonController>("Fast");
  EXPECT_EQ(normal.m_MoveSpeedMultiplier, 1.0f);
  EXPECT_EQ(normal.m_AnimSpeedMultiplier, 1.0f);
  EXPECT_EQ(fast.m_AnimSpeedMultiplier, 1.2f);
  t.frames(5);
  input.holdAxis("Vertical", 1.0f);
  t.run(1.0);
  const float a = t.obj("Walker").position().z, b = t.obj("Fast").position().z;
  EXPECT_GT(a, 2.0f);
  EXPECT_NEAR(b / a, 2.0f, 0.1f);
}

// A pool: water whose surface is at y = 0 over a deep part (bottom at -10, z < 5) and a shallow
// shelf (top at -0.3, z from 5 to 20).
json pool() {
  return json::array(
      {ground({0, -10.5f, 0}, {40, 1, 40}), ground({0, -5.15f, 12.5f}, {40, 9.7f, 15}),
       {{"name", "Water"},
        {"components",
         {{{"type", "BoxCollider"}, {"isTrigger", true}, {"center", {0, -10, 0}}, {"size", {40, 20, 40}}},
          {{"type", "WaterVolume"}}}}}});
}

TEST_F(TpcFixture, SwimsBelowTheSurfaceAndWadesInTheShallows) {
  t->assets().setData({{"controllers",
                        {{"Body", {{"states", {{"Idle", {{"length", 1}}}}}, {"parameters", {{"Swiming", "bool"}}}}}}}});
  json objects = pool();
  json walker = character({0, 2, 0});
  walker["components"].push_back({{"type", "Animator"}, {"controller", "Body"}});
  objects.push_back(walker);
  t.load({{"objects", objects}});
  auto& c = t.get<CountingSteps>("Walker");
  auto& anim = t.get<Animator>("Walker");
  SceneObject& body = t.obj("Walker");

  // Dropped into the deep part: it sinks in, then floats up and settles at the swimming depth.
  t.run(8.0);
  ASSERT_TRUE(c.swimming());
  EXPECT_TRUE(anim.getBool("Swiming"));
  EXPECT_FALSE(c.isGrounded());
  EXPECT_NEAR(body.position().y, -1.2f, 0.05f);
  t.run(2.0);
  EXPECT_NEAR(body.position().y, -1.2f, 0.02f) << "no gravity below the surface";

  // Swimming forward: swim speed, not walking speed.
  const float z0 = body.position().z;
  input.holdAxis("Vertical", 1.0f);
  t.run(1.0);
  EXPECT_NEAR(body.position().z - z0, c.swimSpeed, 0.3f);
  input.releaseAll();

  // Pushed below the swimming depth, buoyancy brings it back up.
  body.setPosition({0, -4, 0});
  t.run(3.0);
  EXPECT_NEAR(body.position().y, -1.2f, 0.05f);

  // On the shelf, 0.3 deep: it stands and walks; the scripts' own "Swiming" is left alone.
  body.setPosition({0, -0.3f, 12});
  anim.setBool("Swiming", true);
  t.frames(10);
  EXPECT_FALSE(c.swimming());
  EXPECT_TRUE(c.isGrounded());
  EXPECT_FALSE(anim.getBool("Swiming")) << "cleared once, when swimming stopped";
  anim.setBool("Swiming", true);
  t.frames(10);
  EXPECT_TRUE(anim.getBool("Swiming"));

  // Switching the water off ends the swim at once, without a leave report.
  body.setPosition({0, -1.2f, 0});
  t.frames(10);
  ASSERT_TRUE(c.swimming());
  t.obj("Water").setActive(false);
  t.frames(2);
  EXPECT_FALSE(c.swimming());
  EXPECT_LT(t.get<Rigidbody>("Walker").velocity().y, -0.1f) << "falls again";
}

TEST_F(TpcFixture, AnimationMultiplierScalesTheAnimatorOnTheGroundOnly) {
  t->assets().setData({{"controllers", {{"Legs", {{"default", "Walk"}, {"states", {{"Walk", {{"length", 100.0}, {"loop", true}}}}}}}}}});
  auto walker = [](const char* name, Vec3 at) {
    json c = character(at, "ThirdPersonController");
    c["name"] = name;
    c["components"][2]["m_AnimSpeedMultiplier"] = 1.5;
    c["components"].push_back({{"type", "Animator"}, {"controller", "Legs"}, {"speed", 2.0}});
    return c;
  };
  t.load({{"objects", {ground({0, -0.5f, 0}, {60, 1, 60}), walker("Walker", {0, 0, 0}), walker("Faller", {10, 50, 0})}}});
  auto& onGround = t.get<Animator>("Walker");
  auto& inAir = t.get<Animator>("Faller");
  t.frames(5);
  const double g0 = onGround.stateTime(), a0 = inAir.stateTime();
  t.run(1.0);
  EXPECT_NEAR(onGround.stateTime() - g0, 3.0, 0.01);  // speed 2 x gait 1.5
  EXPECT_NEAR(inAir.stateTime() - a0, 2.0, 0.01);     // its own speed only
}

// Walking across a flat floor of any size, the ground check finds it on every physics step.
class TpcLargeFloorTest : public ::testing::TestWithParam<float> {};

TEST_P(TpcLargeFloorTest, WalkingCharacterIsGroundedOnEveryStep) {
  const float size = GetParam();
  testsupport::TestRuntime t{engineOnly()};
  t->registry().add<CountingSteps, ThirdPersonController>("CountingSteps");
  t.load({{"objects",
           {ground({0, -0.5f, 0}, {size, 1, size}), character({size * 0.3f, 0, -size * 0.2f}),
            {{"name", "NoNavigation"}, {"components", {{{"type", "NavMeshSurface"}}}}}}}});
  auto& c = t.get<CountingSteps>("Walker");
  t.frames(20);
  ASSERT_TRUE(c.isGrounded());
  // Walking to and fro for 8 s of physics steps.
  ScriptedInput& input = Input::of(t.rt())->scripted();
  int airborne = 0;
  for (int i = 0; i < 400; ++i) {
    input.holdAxis("Vertical", (i / 100) % 2 == 0 ? 1.0f : -1.0f);
    t.frames(1, 0.02);
    if (!c.isGrounded()) ++airborne;
  }
  EXPECT_EQ(airborne, 0);
  EXPECT_NEAR(t.obj("Walker").position().y, 0.0f, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TpcLargeFloorTest, ::testing::Values(40.0f, 400.0f, 1000.0f, 3000.0f),
                         [](const auto& info) { return "Floor" + std::to_string(int(info.param)); });

}  // namespace
}  // namespace eng
