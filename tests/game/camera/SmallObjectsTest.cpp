// Billboards, spinners, hopping objects and states without root motion, through loaded scenes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/math/Euler.h"
#include "game/camera/RandomPosition.h"
#include "tests/support/TestRuntime.h"

using json = nlohmann::json;
using testsupport::TestRuntime;

namespace {

// Runs four small scene components and checks what they do to an object's scale, rotation,
// position or root motion over time. Each test owns its TestRuntime and builds a scene from
// cameraAt() and object(), then advances frames or seconds and reads the object back, so no state
// passes between tests. Where chance is involved, the test either reseeds the runtime's random
// source before loading or offers a single entry to pick from. Simulated time adds up within a
// test, so the later checks depend on the runs before them.
json cameraAt(eng::Vec3 p) {
  return {{"name", "Main Camera"}, {"tag", "MainCamera"}, {"position", {p.x, p.y, p.z}},
          {"components", {{{"type", "Camera"}}}}};
}

// The keys of placement are merged in at the top level, next to name and components, so it can
// carry a scale, a rotation or children, and it wins where a key is repeated.
json object(const std::string& name, json components, json placement = json::object()) {
  json o = {{"name", name}, {"components", components}};
  o.update(placement);
  return o;
}

}  // namespace

// The camera goes behind, in front, exactly level with the front plane, and behind again.
TEST(FlipScaleMesh, MirrorsWhileTheCameraIsBehind) {
  // The positions are visited in order on one object, so each expected scale also depends on the
  // flip state left by the one before. Scale z is mirrored in both cases, x only with scaleX, and
  // y never.
  struct Case {
    bool scaleX;
    std::vector<std::pair<float, eng::Vec3>> cameraZAndScale;
  };
  const std::vector<Case> cases{
      {false, {{-5, {2, 3, -4}}, {-1, {2, 3, -4}}, {5, {2, 3, 4}}, {0, {2, 3, 4}}, {-2, {2, 3, -4}}}},
      {true, {{-5, {-2, 3, -4}}, {5, {2, 3, 4}}, {8, {2, 3, 4}}, {-1, {-2, 3, -4}}}},
  };
  for (const auto& c : cases) {
    TestRuntime t;
    t.load({{"objects",
             {cameraAt({0, 0, c.cameraZAndScale[0].first}),
              object("Sign", {{{"type", "FlipScaleMesh"}, {"scaleX", c.scaleX}}}, {{"scale", {2, 3, 4}}})}}});
    for (const auto& [z, scale] : c.cameraZAndScale) {
      t.obj("Main Camera").setPosition({0, 0, z});
      t.frames(2);  // a second frame must not flip again
      const eng::Vec3 s = t.obj("Sign").localScale();
      EXPECT_EQ(s, scale) << "scaleX " << c.scaleX << ", camera at z " << z;
    }
  }
}

TEST(FlipScaleMesh, NoCameraNoFlip) {
  TestRuntime t;
  t.load({{"objects", {object("Sign", {{{"type", "FlipScaleMesh"}}})}}});
  t.frames(3);
  EXPECT_EQ(t.obj("Sign").localScale(), eng::Vec3(1));
}

TEST(Rotateobject, QuarterTurnPerSecondFromARandomHeading) {
  std::vector<float> starts;
  for (std::uint64_t seed : {1u, 2u}) {
    TestRuntime t;
    // Has to come before the load, so that the heading is drawn from the chosen seed.
    t->random().reseed(seed);
    t.load({{"objects", {object("Spinner", {{{"type", "Rotateobject"}, {"speed", 90}}}, {{"rotation", {20, 0, 0}}})}}});
    t.frames(1);
    const eng::Quat start = t.obj("Spinner").rotation();
    starts.push_back(eng::eulerFromQuat(start).y);
    t.run(1.0);
    // About its own vertical axis: the tilt stays, the heading moves on by 90 degrees.
    const eng::Quat expected = start * eng::quatFromEuler({0, 90, 0});
    EXPECT_TRUE(eng::sameRotation(t.obj("Spinner").rotation(), expected, 0.05f));
    EXPECT_NEAR(eng::angleBetween(start, t.obj("Spinner").rotation()), 90.0f, 0.05f);
  }
  EXPECT_NE(starts[0], starts[1]);
}

TEST(RandomPosition, OffsetsAddUpEveryTwentySixSecondsFromTheStart) {
  TestRuntime t;
  t.load({{"objects",
           {object("Parent", json::array(),
                   {{"rotation", {0, 90, 0}},
                    {"children",
                     {object("Hopper",
                             {{{"type", "RandomPosition"}, {"positions", {{0, 0, 1}}}, {"rotate", json::array({{{"euler", {0, 45, 0}}}})}}},
                             {{"position", {0, 0, 0}}})}}})}}});
  const auto z = [&] { return t.obj("Parent/Hopper").localPosition().z; };
  t.frames(1);
  EXPECT_FLOAT_EQ(z(), 1.0f);  // at once
  EXPECT_TRUE(eng::sameRotation(t.obj("Parent/Hopper").rotation(), eng::quatFromEuler({0, 45, 0})));
  t.run(25.9);
  EXPECT_FLOAT_EQ(z(), 1.0f);
  t.run(0.2);
  EXPECT_FLOAT_EQ(z(), 2.0f);  // 26 s
  t.run(26.0);
  EXPECT_FLOAT_EQ(z(), 3.0f);  // 52 s
  // Along the parent's z axis, which points along world x.
  EXPECT_NEAR(t.obj("Parent/Hopper").position().x, 3.0f, 1e-4f);
}

TEST(RandomPosition, AnEmptyListSkipsItsHalfOfTheHop) {
  struct Case {
    json positions, rotate;
    const char* logged;
    eng::Vec3 after;
    eng::Vec3 euler;
  };
  const std::vector<Case> cases{
      // A rotation as [x, y, z, w]: 30 degrees about y.
      {json::array(), {{0, 0.258819, 0, 0.965926}}, "no positions;", {0, 0, 0}, {0, 30, 0}},
      {{{1, 0, 0}}, json::array(), "no rotations;", {1, 0, 0}, {0, 0, 0}},
      {json::array(), json::array(), "no positions or rotations;", {0, 0, 0}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    TestRuntime t;
    t.load({{"objects",
             {object("Hopper", {{{"type", "RandomPosition"}, {"positions", c.positions}, {"rotate", c.rotate}}})}}});
    t.run(27.0);
    EXPECT_EQ(t->log().count(c.logged), 1u) << c.logged;
    EXPECT_EQ(t.obj("Hopper").localPosition(), c.after * 2.0f) << c.logged;
    EXPECT_TRUE(eng::sameRotation(t.obj("Hopper").rotation(), eng::quatFromEuler(c.euler))) << c.logged;
  }
}

// Walk 1 m/s in "Walk", hold still for "Pose" (which carries the hook), then walk again, twice.
TEST(RootMotionOff, RootMotionStopsForExactlyTheTimeInTheState) {
  TestRuntime t;
  const json walk = {{"length", 1.0}, {"loop", true},
                     {"curves", {{{"property", "rootPosition"}, {"keys", {{0, {0, 0, 0}}, {1, {0, 0, 1}}}}}}}};
  // The pose copies the walk's moving curve as well, so standing still in it can only come from
  // root motion being off.
  json pose = walk;
  // Exit times count lengths of the 1 s clip, so the pose lasts 2 s and the walk 1 s: walk to 1 s,
  // pose to 3 s, walk to 4 s, then pose again.
  pose["transitions"] = {{{"to", "Walk"}, {"exitTime", 2.0}}};
  json walkOn = walk;
  walkOn["transitions"] = {{{"to", "Pose"}, {"exitTime", 1.0}}};
  t->assets().setData({{"controllers", {{"Walker", {{"default", "Walk"}, {"states", {{"Walk", walkOn}, {"Pose", pose}}}}}}}});
  t.load({{"objects",
           {object("Walker", {{{"type", "Animator"}, {"controller", "Walker"}, {"applyRootMotion", true}},
                              {{"type", "RootMotionOff"}, {"state", "Pose"}}})}}});
  auto& anim = t.get<eng::Animator>("Walker");
  const auto z = [&] { return t.obj("Walker").position().z; };
  t.run(0.5);
  EXPECT_TRUE(anim.applyRootMotion());
  t.run(1.0);  // into the pose at 1 s
  EXPECT_EQ(anim.currentState(), "Pose");
  EXPECT_FALSE(anim.applyRootMotion());
  const float stoppedAt = z();
  // Ends at 2.9 s, just before the pose is left, so nearly the whole stay is covered.
  t.run(1.4);
  EXPECT_FLOAT_EQ(z(), stoppedAt);
  t.run(1.0);  // back to walking at 3 s, then into the pose again at 4 s
  EXPECT_EQ(anim.currentState(), "Walk");
  // Leaving the state has to switch root motion back on, or the second walk would add no distance.
  EXPECT_TRUE(anim.applyRootMotion());
  t.run(1.1);
  EXPECT_EQ(anim.currentState(), "Pose");
  EXPECT_FALSE(anim.applyRootMotion());
  // Two seconds walked in all, the two poses stood still.
  EXPECT_NEAR(z(), 2.0f, 0.02f);
}
