// Rigid bodies: gravity, kinematic bodies, impulses and forces, velocities set every step, and
// constraints. The physics step is fixed (0.02 s), so results are compared with the closed form of
// the integrator (velocity first, then position) rather than loosely.
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/math/Euler.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/support/TestRuntime.h"

using namespace eng;
using nlohmann::json;
using testsupport::TestRuntime;

namespace {

// Doubles as the frame length handed to t.frames and as dt in the expected values. The two must
// equal the engine's fixed step: with another value, frames and steps would no longer pair up one
// to one and the closed forms below would miss.
constexpr float kDt = 0.02f;
// Nothing in the fixture sets gravity, so this has to match the world's default. One step adds
// 9.81 * 0.02 = 0.1962 m/s.
constexpr float kG = 9.81f;

// Sets the velocity of the body on its object every physics step.
class Pusher : public Component {
 public:
  Vec3 velocity{0.0f};
  static void reflect(ClassBuilder<Pusher>& b) { b.field("velocity", &Pusher::velocity); }

 protected:
  // Replaces the whole velocity, so whatever impulses or gravity left in it since the last step is
  // dropped. The Rigidbody is dereferenced unchecked and must sit on the same object.
  void fixedUpdate() override { object().getComponent<Rigidbody>()->setVelocity(velocity); }
};

struct RigidbodyTest : ::testing::Test {
  TestRuntime t{{.withGame = false}};
  // Registered before any load, because the scene that body() builds names "Pusher" as a component
  // type.
  void SetUp() override { t->registry().add<Pusher>("Pusher"); }
  // Loads a scene with one object, "Body", from the given Rigidbody fields plus a default box,
  // which is 1 m on each side. The Pusher starts disabled so that it does not overwrite velocities
  // in tests that set their own; a test that wants it enables it.
  SceneObject& body(const json& rigidbody, Vec3 at = Vec3(0.0f)) {
    json rb = rigidbody;
    rb["type"] = "Rigidbody";
    t.load(json{{"objects",
                 {{{"name", "Body"},
                   {"position", {at.x, at.y, at.z}},
                   {"components", {rb, {{"type", "BoxCollider"}}, {{"type", "Pusher"}, {"enabled", false}}}}}}}});
    return t.obj("Body");
  }
  // Looks the component up on each call and dereferences it unchecked, so body() has to run first.
  Rigidbody& rb() { return *t.obj("Body").getComponent<Rigidbody>(); }
  int steps = 0;
  void fixedSteps(int n) {
    // 50 frames of 0.02 s are exactly 50 fixed steps.
    t.frames(n, kDt);
    steps += n;
  }
};

TEST_F(RigidbodyTest, GravityAccumulatesStepByStep) {
  SceneObject& o = body(json::object(), {0, 10, 0});
  // With n = 50 the velocity is -9.81 m/s and the fall 9.81 * 0.0004 * 1275 = 5.003 m. The
  // continuous formula gives 4.905 m, far enough away for the 1e-3 tolerance to tell the two
  // apart.
  fixedSteps(50);
  // v_n = -g n dt, y_n = y0 - g dt^2 n (n + 1) / 2
  EXPECT_NEAR(o.position().y, 10.0f - kG * kDt * kDt * 50 * 51 / 2, 1e-3f);
  EXPECT_NEAR(rb().velocity().y, -kG * kDt * 50, 1e-3f);
  EXPECT_NEAR(o.position().x, 0.0f, 1e-6f);
}

TEST_F(RigidbodyTest, WithoutGravityABodyStaysAndWorldGravityCanChange) {
  SceneObject& o = body({{"useGravity", false}}, {0, 10, 0});
  fixedSteps(20);
  EXPECT_EQ(o.position(), Vec3(0, 10, 0));
  rb().useGravity = true;
  PhysicsWorld::of(t.rt())->gravity = Vec3(0, 0, 5);
  fixedSteps(10);
  // Ten steps under the new gravity give 5 * 0.0004 * 55 = 0.11 m along z. Since y does not
  // change, the old downward pull is gone as well.
  EXPECT_NEAR(o.position().z, 5.0f * kDt * kDt * 10 * 11 / 2, 1e-4f);
  EXPECT_NEAR(o.position().y, 10.0f, 1e-6f);
  PhysicsWorld::of(t.rt())->gravity = Vec3(0, -kG, 0);
}

TEST_F(RigidbodyTest, KinematicBodyFollowsItsObjectAndIsNotMovedByPhysics) {
  SceneObject& o = body({{"isKinematic", true}}, {0, 10, 0});
  rb().addImpulse({5, 0, 0});
  fixedSteps(20);
  EXPECT_EQ(o.position(), Vec3(0, 10, 0));
  o.setPosition({3, 1, 0});
  fixedSteps(1);
  EXPECT_EQ(o.position(), Vec3(3, 1, 0));
  RaycastHit hit;
  ASSERT_TRUE(PhysicsWorld::of(t.rt())->raycast({3, 5, 0}, {0, -1, 0}, 10, hit));
  EXPECT_EQ(&hit.collider->object(), &o);
  // The box is centred at y = 1, so its top is at 1.5 and a ray from y = 5 travels 3.5. This shows
  // that the physics world followed the object, not just that the transform kept its value.
  EXPECT_NEAR(hit.point.y, 1.5f, 1e-4f);
  EXPECT_NEAR(hit.distance, 3.5f, 1e-4f);
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
  // Switched to dynamic, physics drives it from the next step on.
  rb().isKinematic = false;
  fixedSteps(10);
  EXPECT_LT(o.position().y, 1.0f);
}

TEST_F(RigidbodyTest, KinematicBodyPushesADynamicOne) {
  body({{"isKinematic", true}}, {-3, 0, 0});
  SceneObject& crate = t->createObject("Crate");
  crate.addComponent<Rigidbody>().useGravity = false;
  crate.addComponent<BoxCollider>();
  for (int i = 0; i < 50; ++i) {
    // The target is set before each step and lies 0.1 m further on, a speed of 5 m/s, so the last
    // one is -3 + 5 = 2.
    rb().movePosition({-3.0f + 0.1f * float(i + 1), 0, 0});
    fixedSteps(1);
  }
  EXPECT_NEAR(t.obj("Body").position().x, 2.0f, 1e-5f);
  // Two 1 m boxes side by side have centres 1 m apart, which puts the crate near x = 3. The bound
  // of 2.5 leaves room for some overlap in the contact.
  EXPECT_GT(crate.position().x, 2.5f);
}

TEST_F(RigidbodyTest, SwitchedToDynamicAndPushedInOneCallMoves) {
  SceneObject& o = body({{"isKinematic", true}, {"useGravity", false}, {"mass", 2.0}});
  fixedSteps(3);
  // A roadside prop hit by a car: dynamic and pushed in the same call.
  rb().isKinematic = false;
  rb().addImpulse({0, 0, -15});
  EXPECT_NEAR(rb().velocity().z, -7.5f, 1e-5f) << "impulse over mass, before the switch reaches the world";
  // The velocity given before the switch must survive it: the first step already moves the body by
  // -7.5 * 0.02 = -0.15 m.
  fixedSteps(1);
  EXPECT_NEAR(rb().velocity().z, -7.5f, 1e-4f);
  EXPECT_NEAR(o.position().z, -7.5f * kDt, 1e-4f);
  fixedSteps(9);
  EXPECT_NEAR(o.position().z, -7.5f * kDt * 10, 1e-3f);

  // Switched back to kinematic: pushes in the same call are ignored, the body stops where it is.
  rb().isKinematic = true;
  rb().addImpulse({0, 0, 100});
  rb().setVelocity({5, 0, 0});
  // Taken after the switch but before any step. The body was moving at -7.5 m/s, so if that
  // velocity outlived the switch it would drift 0.75 m in the five steps below.
  const Vec3 at = o.position();
  fixedSteps(5);
  EXPECT_NEAR(glm::distance(o.position(), at), 0.0f, 1e-5f);
}

TEST_F(RigidbodyTest, ImpulseChangesVelocityByImpulseOverMass) {
  SceneObject& o = body({{"useGravity", false}, {"mass", 2.0}});
  rb().addImpulse({4, 0, 0});
  EXPECT_NEAR(rb().velocity().x, 2.0f, 1e-6f);
  fixedSteps(50);
  EXPECT_NEAR(o.position().x, 2.0f, 1e-4f);
  EXPECT_NEAR(rb().velocity().x, 2.0f, 1e-6f);
}

TEST_F(RigidbodyTest, ForceActsForOneStepOnly) {
  body({{"useGravity", false}, {"mass", 0.5}});
  rb().addForce({10, 0, 0});
  fixedSteps(1);
  // 10 / 0.5 * 0.02 = 0.4 m/s. The same value after five more steps shows that the force was
  // cleared; had it stayed, the speed would be 2.4.
  EXPECT_NEAR(rb().velocity().x, 10.0f / 0.5f * kDt, 1e-5f);
  fixedSteps(5);
  EXPECT_NEAR(rb().velocity().x, 10.0f / 0.5f * kDt, 1e-5f);
}

TEST_F(RigidbodyTest, DragSlowsABodyDown) {
  body({{"useGravity", false}, {"drag", 1.0}});
  rb().setVelocity({1, 0, 0});
  fixedSteps(50);
  // Each step divides the velocity by 1 + drag * dt, here 1 / 1.02^50 = 0.3715. Exponential decay
  // would give 0.3679, which the tolerance rejects.
  EXPECT_NEAR(rb().velocity().x, std::pow(1.0f / (1.0f + kDt), 50.0f), 1e-3f);
}

TEST_F(RigidbodyTest, VelocitySetEveryStepOverridesGravityAndImpulses) {
  SceneObject& o = body(json::object(), {0, 10, 0});
  auto& pusher = t.get<Pusher>("Body");
  pusher.velocity = Vec3(3, 0, 0);
  pusher.setEnabled(true);
  for (int i = 0; i < 50; ++i) {
    rb().addImpulse({0, 0, 100});  // from a script's update: overridden at the next fixed update
    fixedSteps(1);
  }
  EXPECT_NEAR(o.position().x, 3.0f, 1e-4f);
  EXPECT_NEAR(o.position().z, 0.0f, 1e-4f);
  // Gravity still acts within each step: each step falls g dt^2.
  EXPECT_NEAR(o.position().y, 10.0f - 50 * kG * kDt * kDt, 1e-4f);
}

// The name becomes part of the generated test's name, so it must be unique and made of letters and
// digits. The constraints are flags joined with |.
struct ConstraintCase {
  const char* name;
  int constraints;
  Vec3 expectedPosition;  // after 50 steps from the origin with velocity (1, 1, 1) and no gravity
  bool rotates;
};

// Takes WithParamInterface rather than TestWithParam, because RigidbodyTest already derives from
// ::testing::Test and a second Test base would clash.
class ConstraintTest : public RigidbodyTest, public ::testing::WithParamInterface<ConstraintCase> {};

TEST_P(ConstraintTest, FrozenAxesDoNotMove) {
  const ConstraintCase& c = GetParam();
  SceneObject& o = body({{"useGravity", false}, {"constraints", c.constraints}});
  rb().setVelocity({1, 1, 1});
  rb().setAngularVelocity({0, 2, 0});
  fixedSteps(50);
  EXPECT_NEAR(o.position().x, c.expectedPosition.x, 1e-4f);
  EXPECT_NEAR(o.position().y, c.expectedPosition.y, 1e-4f);
  EXPECT_NEAR(o.position().z, c.expectedPosition.z, 1e-4f);
  // The angle is in degrees. The spin is about y alone, so freezing that one axis is enough to
  // keep the body under the 1 degree threshold.
  EXPECT_EQ(angleBetween(o.rotation(), identityQuat()) > 1.0f, c.rotates);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, ConstraintTest,
    ::testing::Values(ConstraintCase{"None", Rigidbody::None, {1, 1, 1}, true},
                      ConstraintCase{"FreezeY", Rigidbody::FreezePositionY, {1, 0, 1}, true},
                      ConstraintCase{"FreezeXZ", Rigidbody::FreezePositionX | Rigidbody::FreezePositionZ, {0, 1, 0}, true},
                      ConstraintCase{"FreezeRotation", Rigidbody::FreezeRotation, {1, 1, 1}, false},
                      ConstraintCase{"FreezeRotationY", Rigidbody::FreezeRotationY, {1, 1, 1}, false},
                      ConstraintCase{"FreezeAll", Rigidbody::FreezeAll, {0, 0, 0}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RigidbodyTest, ReleasingConstraintsLetsTheBodyMoveAgain) {
  SceneObject& o = body({{"constraints", Rigidbody::FreezeAll}}, {0, 5, 0});
  fixedSteps(10);
  EXPECT_EQ(o.position(), Vec3(0, 5, 0));
  rb().constraints = Rigidbody::None;
  fixedSteps(10);
  EXPECT_LT(o.position().y, 5.0f);
}

TEST_F(RigidbodyTest, AngularVelocityIsInRadiansPerSecond) {
  // Without angular drag the spin stays constant, so one second turns exactly 0.5 rad, or 28.65
  // degrees.
  SceneObject& o = body({{"useGravity", false}, {"angularDrag", 0.0}});
  rb().setAngularVelocity({0, 0.5f, 0});
  fixedSteps(50);  // one second: half a radian about y
  EXPECT_NEAR(angleBetween(o.rotation(), identityQuat()), glm::degrees(0.5f), 0.05f);
  EXPECT_NEAR(rb().angularVelocity().y, 0.5f, 1e-4f);
}

TEST_F(RigidbodyTest, ScriptPlacementTeleportsADynamicBody) {
  SceneObject& o = body({{"useGravity", false}});
  rb().setVelocity({1, 0, 0});
  fixedSteps(10);
  o.setPosition({0, 0, 20});
  fixedSteps(10);
  EXPECT_NEAR(o.position().z, 20.0f, 1e-5f);
  // The placement resets x to 0 and ten steps at 1 m/s add 0.2. A result of 0.4 would mean the old
  // x was kept, 0 that the velocity was lost.
  EXPECT_NEAR(o.position().x, 0.2f, 1e-4f);  // keeps its velocity
}

TEST_F(RigidbodyTest, CollidersOnChildObjectsMoveWithTheBody) {
  SceneObject& o = body({{"useGravity", false}});
  SceneObject& wing = t->createObject("Wing", &o);
  wing.setLocalPosition({2, 0, 0});
  wing.addComponent<SphereCollider>();
  rb().setVelocity({0, 0, 1});
  fixedSteps(50);
  EXPECT_NEAR(wing.position().z, 1.0f, 1e-4f);
  RaycastHit hit;
  ASSERT_TRUE(PhysicsWorld::of(t.rt())->raycast({2, 5, 1}, {0, -1, 0}, 10, hit));
  EXPECT_EQ(&hit.collider->object(), &wing);
  // The wing has no Rigidbody of its own, so its collider belongs to the one on its parent.
  EXPECT_EQ(hit.collider->attachedRigidbody(), &rb());
}

TEST_F(RigidbodyTest, AStaticColliderMovedByAScriptIsFoundAtItsNewPlaceOnly) {
  // Hangs at x = 40 without gravity, away from the ground until that is moved beneath it.
  SceneObject& o = body({{"useGravity", false}}, {40, 3, 0});
  SceneObject& ground = t->createObject("Ground");
  ground.addComponent<BoxCollider>().size = Vec3(10, 1, 10);
  PhysicsWorld& w = *PhysicsWorld::of(t.rt());
  fixedSteps(20);  // long enough for the untouched ground to settle in the broadphase
  RaycastHit hit;
  ASSERT_TRUE(w.raycast({0, 10, 0}, {0, -1, 0}, 20, hit));
  ground.setPosition({40, 0, 0});
  fixedSteps(1);
  EXPECT_FALSE(w.raycast({0, 10, 0}, {0, -1, 0}, 20, hit));
  // Cast at x = 43 to pass beside the body at x = 40 while still over the ground, which now spans
  // 35 to 45.
  ASSERT_TRUE(w.raycast({43, 10, 0}, {0, -1, 0}, 20, hit));
  EXPECT_EQ(&hit.collider->object(), &ground);
  // The body falls onto the ground where it is now, not through it.
  rb().setVelocity({0, -5, 0});
  fixedSteps(50);
  // At rest the centre is at 0.5 + 0.5 = 1. Falling freely at 5 m/s for one second, the body would
  // end at -2.
  EXPECT_GT(o.position().y, 0.9f);
  EXPECT_LT(o.position().y, 1.2f);
}

TEST_F(RigidbodyTest, QueriesSkipTriggersUnlessAsked) {
  body({{"isKinematic", true}});
  SceneObject& zone = t->createObject("Zone");
  zone.setPosition({0, 3, 0});
  zone.addComponent<BoxCollider>().isTrigger = true;
  PhysicsWorld& w = *PhysicsWorld::of(t.rt());
  RaycastHit hit;
  ASSERT_TRUE(w.raycast({0, 10, 0}, {0, -2, 0}, 20, hit));
  EXPECT_EQ(&hit.collider->object(), &t.obj("Body"));
  ASSERT_TRUE(w.raycast({0, 10, 0}, {0, -1, 0}, 20, hit, true));
  EXPECT_EQ(&hit.collider->object(), &zone);
  EXPECT_FALSE(w.raycast({0, 10, 0}, {0, -1, 0}, 5, hit));
  // The sphere spans y = 0.3 to 2.7, reaching both the body's top at 0.5 and the zone's underside
  // at 2.5.
  EXPECT_EQ(w.overlapSphere({0, 1.5f, 0}, 1.2f).size(), 1u);
  EXPECT_EQ(w.overlapSphere({0, 1.5f, 0}, 1.2f, true).size(), 2u);
  EXPECT_TRUE(w.overlapSphere({0, 20, 0}, 1.0f, true).empty());
  ASSERT_TRUE(w.sphereCast({0, 10, 0}, 0.5f, {0, -1, 0}, 20, hit));
  // The distance is how far the sphere's centre travels: from 10 to 1, where its radius of 0.5
  // meets the body's top at 0.5. The trigger in between is passed.
  EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);
}

TEST_F(RigidbodyTest, QueriesStartingInsideAColliderPassThroughIt) {
  body({{"isKinematic", true}}, {0, 3, 0});
  SceneObject& ground = t->createObject("Ground");
  ground.addComponent<BoxCollider>().size = Vec3(10, 1, 10);
  PhysicsWorld& w = *PhysicsWorld::of(t.rt());
  RaycastHit hit;
  // From the middle of the body, down: the ground below, not the body.
  ASSERT_TRUE(w.raycast({0, 3, 0}, {0, -1, 0}, 10, hit));
  EXPECT_EQ(&hit.collider->object(), &ground);
  EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);
  // A sphere cast from inside it needs the body left out by name.
  ASSERT_TRUE(w.sphereCast({0, 3, 0}, 0.25f, {0, -1, 0}, 10, hit, false, &t.obj("Body")));
  EXPECT_EQ(&hit.collider->object(), &ground);
  // The centre stops one radius above the ground's top, at 0.75, so it travels 3 - 0.75 = 2.25.
  EXPECT_NEAR(hit.distance, 2.25f, 1e-3f);
  // The ray ends at y = 3.1, past the body's top at 3.5 but well above the ground, so it misses
  // only because the body is left out.
  EXPECT_FALSE(w.raycast({0, 10, 0}, {0, -1, 0}, 6.9f, hit, false, &t.obj("Body")));
}

}  // namespace
