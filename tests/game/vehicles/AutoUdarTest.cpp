// Roadside props knocked over by cars: which tags count for each class, the reaction kinds with
// their push along world z and effect copies, the one-time reaction, the night light, and the flare.
#include <gtest/gtest.h>

#include "engine/math/Euler.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicles/AutoUdar.h"
#include "tests/game/vehicles/VehiclesFixture.h"

using namespace vehiclestest;
using eng::Vec3;

namespace {

// Builds roadside props with an intact and a wrecked child, drives tagged cars into them and
// checks the reaction. load adds four movers parked far off along x to the given objects and runs
// one frame so that the components start. hit places a mover and runs a frame in which the trigger
// entry is reported, so a second hit counts as an entry only if the mover was moved away first.
// Tests then look at which child is shown, the body's velocity and the number of effect copies,
// and use gameTime for delayed removals.
json prop(const std::string& name, const char* type, int kind, Vec3 at, bool light = false) {
  // Kinematic and without gravity, the prop stays put until it reacts, so a measured velocity
  // comes from the push. The 30 degree turn would give a push along the prop's own axes an x part.
  // "Wreck" sits 1 above the prop, which the expected effect positions build on.
  return object(name,
                {{{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}, {"mass", 1}},
                 triggerBox(2),
                 {{"type", type}, {"trgNumber", kind}, {"anjatvox", name + "/Intact"}, {"Miacox", name + "/Wreck"},
                  {"activeLight", light}, {"myTemplate", kind >= 1 && kind <= 3 ? "Sparks" : ""}}},
                {{"position", {at.x, at.y, at.z}},
                 {"rotation", {0, 30, 0}},
                 {"children", {object("Intact"), object("Wreck", json::array(), {{"active", false}, {"position", {0, 1, 0}}})}}});
}

struct AutoUdarTest : Fixture {
  void load(json props, const std::string& sceneName = "City") {
    for (auto c : {mover("Car", "Vehicle", {-100, 0, 0}), mover("Racer", "RacingCar", {-110, 0, 0}),
                   mover("Rival", "Enemy", {-120, 0, 0}), mover("Debris", "udar", {-130, 0, 0})})
      props.push_back(c);
    t.load({{"objects", props}}, sceneName);
    t.frames(1);
  }
  // Both halves are needed: the intact child hidden and the wreck shown.
  bool wrecked(const char* path) { return !shown((std::string(path) + "/Intact").c_str()) && shown((std::string(path) + "/Wreck").c_str()); }
  Vec3 velocity(const char* path) { return t.get<eng::Rigidbody>(path).velocity(); }
  // Active or not (a night light hangs under the hidden wreck).
  eng::SceneObject* named(const std::string& name) {
    // Gives the first match, or null when there is none, so callers check the count before using
    // the result.
    for (auto* o : t->allObjects())
      if (o->name() == name) return o;
    return nullptr;
  }
  int count(const std::string& name) {
    int n = 0;
    // An object waiting to be destroyed may still be listed, so it is left out and counts as gone.
    for (auto* o : t->allObjects()) n += o->name() == name && !o->destroyPending();
    return n;
  }
  // A car drives into the prop: it is placed at `at` and the next physics step reports the entry.
  void hit(const char* car, Vec3 at) {
    moveTo(car, at);
    t.frames(1);
  }
};

TEST_F(AutoUdarTest, PushAlongWorldZByTheSideOfTheCarOnly) {
  struct Case {
    int kind;
    Vec3 propAt, carAt;
    float push;
  };
  // A car at positive z pushes toward negative z, one at negative z the other way, and one at zero
  // not at all. Kind 0 pushes with 15, kinds 1 and 3 with 25. In the fourth case the prop is at z
  // -0.4 and the car at 0.3, and the push is -15, as the car's side demands.
  const Case cases[] = {
      {0, {0, 0, 40}, {0, 0, 40}, -15},  {0, {0, 0, -40}, {0, 0, -40}, 15}, {0, {0, 0, 0}, {0, 0, 0}, 0},
      {0, {0, 0, -0.4f}, {0, 0, 0.3f}, -15},  // the prop's own place does not count
      {1, {0, 0, 40}, {0.5f, 0, 40}, -25}, {3, {0, 0, -40}, {0, 0, -40}, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", car z " << c.carAt.z);
    load({prop("Lamp", "AutoUdar", c.kind, c.propAt)});
    hit("Car", c.carAt);
    EXPECT_TRUE(wrecked("Lamp"));
    EXPECT_FALSE(t.get<eng::Rigidbody>("Lamp").isKinematic);
    const Vec3 v = velocity("Lamp");
    EXPECT_NEAR(v.z, c.push, 1e-3f);
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.y, 0.0f, 1e-6f);
  }
}

TEST_F(AutoUdarTest, EachClassReactsToItsOwnPairOfTags) {
  struct Case {
    const char* type;
    const char* car;
    bool reacts;
  };
  // Both classes react to "Vehicle". "Enemy" counts for AutoUdar only and "RacingCar" for
  // AutoUdar1 only, while "udar" moves neither prop here.
  const Case cases[] = {{"AutoUdar", "Car", true},    {"AutoUdar", "Rival", true},  {"AutoUdar", "Racer", false},
                        {"AutoUdar1", "Car", true},   {"AutoUdar1", "Racer", true}, {"AutoUdar1", "Rival", false},
                        {"AutoUdar", "Debris", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " hit by " << c.car);
    load({prop("Lamp", c.type, 0, {0, 0, 40})});
    hit(c.car, {0, 0, 40});
    EXPECT_EQ(wrecked("Lamp"), c.reacts);
    EXPECT_EQ(t.get<eng::Rigidbody>("Lamp").isKinematic, !c.reacts);
  }
}

TEST_F(AutoUdarTest, EffectCopiesAndTimings) {
  // Offsets from the wreck's place for kinds 1, 2 and 3. With the prop at (10, 0, 40) the wreck is
  // at (10, 1, 40), so the copy for kind 2 belongs at (11, 4, 41).
  const Vec3 offsets[] = {{0, 0, 0}, {1, 3, 1}, {1, 1, 1}};
  for (int kind = 1; kind <= 3; ++kind) {
    SCOPED_TRACE(kind);
    load({prop("Lamp", "AutoUdar", kind, {10, 0, 40})});
    hit("Car", {10, 0, 40});
    ASSERT_EQ(count("Sparks(Clone)"), 1);
    eng::SceneObject* copy = named("Sparks(Clone)");
    EXPECT_EQ(copy->position(), Vec3(10, 1, 40) + offsets[kind - 1]);
    // The copy is upright along the world axes and does not take over the prop's 30 degree turn.
    EXPECT_TRUE(eng::sameRotation(copy->rotation(), eng::identityQuat()));
    EXPECT_EQ(t.get<game::AutoUdar>("Lamp").classInfo().findField("effect")->write(t.get<game::AutoUdar>("Lamp")),
              "Sparks(Clone)");

    hit("Racer", {-110, 0, 0});
    // The car has to leave before it can enter again, and by then the pushed prop has moved, so
    // its current position is used for the next hit.
    hit("Car", {-100, 0, 0});
    hit("Car", t.obj("Lamp").position());  // a second car: no second copy, no second push
    EXPECT_EQ(count("Sparks(Clone)"), 1);
    EXPECT_NEAR(velocity("Lamp").z, -25.0f, 1e-3f);

    gameTime(8.0);
    EXPECT_EQ(count("Sparks(Clone)"), 1);
    gameTime(0.3);  // 8.2 s after the hit
    EXPECT_EQ(count("Sparks(Clone)"), 0);
    EXPECT_NE(t->findPath("Lamp"), nullptr);
    gameTime(2.0);  // 10.2 s
    // The prop outlives its effect copy: the copy goes shortly after 8 s, the prop only in the 2 s
    // wait after that.
    EXPECT_EQ(t->findPath("Lamp"), nullptr);
  }
}

TEST_F(AutoUdarTest, KindZeroReactsOnceAndOtherKindsNever) {
  load({prop("Lamp", "AutoUdar", 0, {0, 0, 40}), prop("Odd", "AutoUdar", 5, {0, 0, 80})});
  hit("Car", {0, 0, 40});
  hit("Car", {-100, 0, 0});
  // With the velocity cleared, a second push would show as a value other than zero.
  t.get<eng::Rigidbody>("Lamp").setVelocity(Vec3(0.0f));
  t.frames(1);
  hit("Car", t.obj("Lamp").position());
  EXPECT_EQ(velocity("Lamp"), Vec3(0.0f));

  hit("Car", {0, 0, 80});
  EXPECT_FALSE(wrecked("Odd"));
  EXPECT_TRUE(t.get<eng::Rigidbody>("Odd").isKinematic);
  // Kind 5 changes neither the look nor the body, yet its entry still sets the "active" field.
  EXPECT_TRUE(t.get<game::AutoUdar>("Odd").classInfo().findField("active")->write(t.get<game::AutoUdar>("Odd")).get<bool>());
  // Longer than the roughly 10 s after which a prop of kinds 1 to 3 is removed, so no removal was
  // started for kind 5.
  gameTime(11.0);
  EXPECT_NE(t->findPath("Odd"), nullptr);
  EXPECT_EQ(count("Sparks(Clone)"), 0);
}

TEST_F(AutoUdarTest, TheNightLightOnlyInTheNightCity) {
  struct Case {
    const char* scene;
    bool activeLight;
    int lights;
  };
  // Both the scene name and the activeLight flag are needed, and the name is compared with its
  // case: "City night" gives no light.
  const Case cases[] = {{"City Night", true, 1}, {"City Night", false, 0}, {"City", true, 0}, {"City night", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scene << ", activeLight " << c.activeLight);
    load({prop("Lamp", "AutoUdar1", 0, {4, 0, 7}, c.activeLight)}, c.scene);
    auto& lamp = t.get<game::AutoUdar>("Lamp");
    // The scene never sets lightTemplate, so this name comes from the class, whether or not a
    // light is made.
    EXPECT_EQ(lamp.classInfo().findField("lightTemplate")->write(lamp), "LightEffectGroup");
    ASSERT_EQ(count("LightEffectGroup(Clone)"), c.lights);
    if (!c.lights) continue;
    eng::SceneObject* light = named("LightEffectGroup(Clone)");
    // As a child of the wreck, which starts hidden, the light stays inactive until the prop is
    // knocked over.
    EXPECT_EQ(light->parent(), &t.obj("Lamp/Wreck"));
    // 5.9 above the prop's foot, which is 4.9 above the wreck's own origin.
    EXPECT_NEAR(glm::length(light->position() - Vec3(4, 5.9f, 7)), 0.0f, 1e-4f);
    EXPECT_TRUE(eng::sameRotation(light->rotation(), t.obj("Lamp").rotation()));
  }
}

TEST_F(AutoUdarTest, TheFlareLightsForCarsAndDebrisAndGoesOutAfterDebrisLeaves) {
  load({object("Flare Zone", {triggerBox(4), {{"type", "UdarParticl"}, {"flare", "Flare"}}}, {{"position", {0, 0, 50}}}),
        object("Flare")});
  // The scene loads "Flare" active, so it is the start of the zone that hides it.
  EXPECT_FALSE(shown("Flare"));
  hit("Rival", {0, 0, 50});
  EXPECT_FALSE(shown("Flare"));
  hit("Car", {0, 0, 50});
  EXPECT_TRUE(shown("Flare"));
  hit("Car", {-100, 0, 0});  // a car leaving leaves it lit
  EXPECT_TRUE(shown("Flare"));

  hit("Debris", {0, 0, 50});
  // The debris leaving starts the delay of about 2 s: after 1.9 s the flare and the debris are
  // still there, after 2.1 s both are gone.
  hit("Debris", {-130, 0, 0});
  gameTime(1.9);
  EXPECT_TRUE(shown("Flare"));
  EXPECT_NE(t->findPath("Debris"), nullptr);
  gameTime(0.2);
  EXPECT_FALSE(shown("Flare"));
  EXPECT_EQ(t->findPath("Debris"), nullptr);
}

}  // namespace
