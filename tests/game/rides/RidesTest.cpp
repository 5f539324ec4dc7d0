// The fairground rides, each on a bare model with its part names, stepped by real frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Random.h"
#include "tests/game/rides/RideFixture.h"

using namespace ridetest;
using testsupport::TestRuntime;

namespace {

// Puts each ride component on a bare model built from its part paths, advances it by frames of a
// chosen length and checks the result. Poses are compared as local rotations through poseIs, while
// field reads a component's internal angles, timers and modes by name. Frame count times frame
// length gives the ride's time, except that rides with a start step are one step ahead. Some rides
// set the pose before advancing the phase, so a pose can lag the state read in the same frame.
// Random phases are reproducible because the runtime's generator is seeded.
constexpr float kPi = std::numbers::pi_v<float>;

const std::vector<std::string>& kBooster = pathsOf("RideBooster");
const std::vector<std::string>& kBreakdancer = pathsOf("RideBreakdancer");

// The part is a path below the ride's root object, and the angles are local to the part's parent,
// in degrees.
struct Pose {
  const char* part;
  eng::Vec3 euler;
};

struct Case {
  const char* type;
  std::vector<std::string> paths;
  int frames;
  float dt;
  std::vector<Pose> poses;
};

// Expected local Euler triples after `frames` frames of `dt`. Rides with a start step have stepped
// once more than the frame count.
const std::vector<Case> kCases = {
    {"RideAutoscooter", pathsOf("RideAutoscooter"), 60, 1.0f / 60, {{"wagen_center", {0, 25, 0}}}},
    {"RideAutoscooter", pathsOf("RideAutoscooter"), 900, 1.0f / 60, {{"wagen_center", {0, 15, 0}}}},
    {"RideDampfkarussell", pathsOf("RideDampfkarussell"), 30, 0.1f, {{"drehteller", {0, 90, 0}}}},
    {"RideFlyingCircus",
     pathsOf("RideFlyingCircus"),
     60,
     1.0f / 60,
     {{"plattform/staender/arm1", {0, 0, 40}},
      {"plattform/staender/arm1/arm2", {0, 0, -80}},
      {"plattform/staender/arm1/arm2/gondel", {0, 110, 0}}}},
    {"RideSchiffschaukel",
     pathsOf("RideSchiffschaukel"),
     1,
     kPi / 2,
     {{"plattform/staender/gondel_arm", {0, 0, 0}}}},  // upright from phase 0
    {"RideSchiffschaukel", pathsOf("RideSchiffschaukel"), 2, kPi / 2, {{"plattform/staender/gondel_arm", {0, 0, 80}}}},
    {"RideFrisbee",
     pathsOf("RideFrisbee"),
     1,
     kPi / 2,
     {{"plattform/staender/arm", {90, 90, 0}}, {"plattform/staender/arm/gondel", {0, 251.327f, 0}}}},
    {"RideOctopus",
     pathsOf("RideOctopus"),
     1,
     kPi / 4,
     {{"dreharm", {0, 102.102f, 0}},
      {"dreharm/arm1", {0, 0, 22}},
      {"dreharm/arm2", {0, 90, 0}},
      {"dreharm/arm3", {0, 180, 22}},
      {"dreharm/arm4", {0, 270, 0}},
      {"dreharm/arm1/kreuzcenter", {0, -282.743f, 0}},
      {"dreharm/arm4/kreuzcenter", {0, -282.743f, 0}}}},
    {"RideTopscan",
     pathsOf("RideTopscan"),
     1,
     0.1f,
     {{"arm1/arm2_null/arm2", {0, 10, 0}},
      {"arm1/arm2_null/arm2/drehkreuz_null/drehkreuz", {0, 18, 0}},
      {"arm1/arm2_null/arm2/drehkreuz_null/drehkreuz/gondel1", {0, 0, 11.9202f}},
      {"arm1/arm2_null/arm2/drehkreuz_null/drehkreuz/gondel2", {0, 60, -29.2770f}},
      {"arm1/arm2_null/arm2/drehkreuz_null/drehkreuz/gondel6", {0, 300, -59.0530f}}}},
    {"RideTakeoff",
     pathsOf("RideTakeoff"),
     1,
     0.5f,
     {{"plattform/arm", {6.59f, 0, 0}},
      {"plattform/arm/teller", {0, 80, 0}},
      {"plattform/arm/teller/gondel1", {0, 150, 0}},
      {"plattform/arm/teller/gondel2", {0, -150, 0}},
      {"plattform/arm/teller/gondel3", {0, 150, 0}},
      {"plattform/arm/teller/gondel4", {0, -150, 0}}}},
    {"RideFlyaway",
     pathsOf("RideFlyaway"),
     11,
     0.5f,  // 5 s of waiting, then one step up
     {{"plattform/arm", {3, 0, 0}},
      {"plattform/arm/teller", {0, 190, 0}},
      {"plattform/arm/teller/teller_arm_01/gondel", {-3, 10, 0}},
      {"plattform/arm/teller/teller_arm_18/gondel", {-3, 10, 0}}}},
    {"RideTopspin",
     pathsOf("RideTopspin"),
     1,
     0.1f,  // the start step begins a spell the other way; the frame step turns the arm
     {{"rotationsarm_achse", {-6, 0, 0}}, {"rotationsarm_achse/gondel", {27.5741f, 0, 0}}}},
};

// gtest builds a new fixture for each test, so t starts fresh. Tests that go through several rides
// create a runtime per ride instead, so that no time or random draws carry over.
struct RidesTest : ::testing::Test {
  TestRuntime t;
  void load(const json& ride) { t.load({{"objects", {ride}}}); }
};

}  // namespace

TEST_F(RidesTest, EachRideStepsToItsPoses) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.type) + " after " + std::to_string(c.frames) + " frames");
    TestRuntime rt;
    rt.load({{"objects", {model("Ride", ride(c.type), c.paths)}}});
    // Autoscooter turns 25 degrees in 60 frames of 1/60 s. After 900 frames, 15 s, it has turned
    // 375 degrees, which is the expected 15. The swing boat sets its pose before advancing: with
    // steps of pi/2 its first frame shows phase 0 and its second 80 * sin(pi/2) = 80.
    rt.frames(c.frames, c.dt);
    for (const auto& p : c.poses) EXPECT_TRUE(poseIs(rt.obj(std::string("Ride/") + p.part), p.euler, 0.02f));
  }
}

// A gondola's local angle is its start angle minus the wheel's. With the wheel at 25 degrees, one
// starting at 0 reads -25 and one starting at 15 reads -10.
TEST_F(RidesTest, BigWheelGondolasHangLevelFromTheirOwnStartAngle) {
  load(model("Wheel", ride("RideRiesenrad"), pathsOf("RideRiesenrad"),
             {{"plattform/staender/rad_main/rad_arm_03/gondel_color1", {{"rotation", {0, 0, 15}}}}}));
  t.frames(60);
  EXPECT_TRUE(poseIs(t.obj("Wheel/plattform/staender/rad_main"), {0, 0, 25}));
  EXPECT_TRUE(poseIs(t.obj("Wheel/plattform/staender/rad_main/rad_arm_01/gondel_color1"), {0, 0, -25}));
  EXPECT_TRUE(poseIs(t.obj("Wheel/plattform/staender/rad_main/rad_arm_03/gondel_color1"), {0, 0, -10}));
  EXPECT_TRUE(poseIs(t.obj("Wheel/plattform/staender/rad_main/rad_arm_24/gondel_color1"), {0, 0, -25}));
}

TEST_F(RidesTest, BoosterCrossesPassMinus60AfterTurning420Degrees) {
  load(model("Booster", ride("RideBooster"), kBooster));
  t.frames(3, 0.5);  // four steps of 0.5 s: the start step and three frames
  const auto& booster = t.obj("Booster").components()[0];
  // Four equal steps turn the cross by -420 degrees in all, -105 each. The wrap drops one whole
  // turn and keeps the remainder: -420 + 360 = -60.
  EXPECT_NEAR(field(*booster, "kreuz_rotation").get<float>(), -60.0f, 1e-3);
  EXPECT_NEAR(field(*booster, "teller_rotation").get<float>(), 120.0f, 1e-3);
  EXPECT_TRUE(poseIs(t.obj("Booster/plattform_typ_01b/teller_null/teller/kreuz3"), {0, -60, 0}));
}

TEST_F(RidesTest, BoosterGondolasSwingAboutZFromTheirYStartAngle) {
  const std::string g = "plattform_typ_01b/teller_null/teller/kreuz1/arm1/gondel_achse/gondel";
  load(model("Booster", ride("RideBooster"), kBooster, {{g, {{"rotation", {0, 30, 0}}}}}));
  // The phases as the runtime's generator draws them, the first gondola's six values first.
  eng::Random random(1);
  // The order of the draws is the order in which the ride consumes the generator: three phases,
  // then three rates. Swapping any two, or drawing anything in between, would give every later
  // variable the wrong number.
  float sin1 = random.range(0.0f, 360.0f), sin2 = random.range(0.0f, 360.0f), sin3 = random.range(0.0f, 360.0f);
  const float add1 = random.range(0.2f, 3.0f), add2 = random.range(0.2f, 3.0f), add3 = random.range(0.2f, 3.0f);
  const float dt = 0.25f;
  // Two frames plus the start step make three steps.
  t.frames(2, dt);
  // Three steps; the pose is from the phases before the third.
  for (int i = 0; i < 2; ++i) sin1 += add1 * dt, sin2 -= add2 * dt, sin3 += add3 * dt;
  // The amplitudes add up to 1020, so after the division the swing reaches at most about 291
  // degrees to either side. The gondola's 30 degree start angle about Y is added to the turn about
  // Z, and no Y turn remains in the pose.
  const float angle = (360 * std::sin(sin1) + 210 * std::sin(sin2) + 450 * std::sin(sin3)) / 3.5f + 30;
  EXPECT_TRUE(poseIs(t.obj("Booster/" + g), {0, 0, angle}));
}

TEST_F(RidesTest, BoosterAndBreakdancerGondolasStayWithinTheirSwing) {
  for (const auto& [type, paths, turnsAboutY] :
       {std::tuple{"RideBooster", kBooster, false}, std::tuple{"RideBreakdancer", kBreakdancer, true}}) {
    SCOPED_TRACE(type);
    TestRuntime rt({.seed = 7});
    rt.load({{"objects", {model("Ride", ride(type), paths)}}});
    float hi = 0;
    for (int f = 0; f < 600; ++f) {
      // 600 frames of 0.1 s give a minute of swinging, with every listed part checked after each
      // frame.
      rt.frames(1, 0.1);
      for (const auto& p : paths) {
        const eng::Quat q = rt.obj("Ride/" + p).localRotation();
        // All of the turn is about the one axis.
        const eng::Vec3 axis = glm::abs(glm::axis(q));
        // Close to no rotation the axis is numerically meaningless, so it is judged only above
        // 0.01 radians. Its absolute value was taken because a turn the other way flips the axis.
        if (glm::angle(q) > 0.01f) {
          EXPECT_GT(turnsAboutY ? axis.y : axis.z, 0.999f) << p;
        }
        hi = std::max(hi, glm::degrees(glm::angle(q)));
      }
    }
    EXPECT_GT(hi, 90.0f);  // a real swing, not a jitter
  }
}

TEST_F(RidesTest, FreefallStartsAt14AndStaysBetweenMinus01And281) {
  load(model("Tower", ride("RideFreefall"), pathsOf("RideFreefall")));
  auto& gondola = t.obj("Tower/plattform/mast/gondel");
  // A step of almost no time applies the first pose while leaving the phase practically at its
  // start.
  t.frames(1, 1e-6);
  EXPECT_NEAR(gondola.localPosition().y, 14.0f, 1e-3);
  float lo = 14, hi = 14;
  // The height swings 14.1 to either side of 14, which gives -0.1 and 28.1. The run lasts 100 s in
  // small steps, so that samples fall within 0.01 of both ends.
  for (int f = 0; f < 2000; ++f) {
    t.frames(1, 0.05);
    lo = std::min(lo, gondola.localPosition().y), hi = std::max(hi, gondola.localPosition().y);
    // Exact equality is intended: only the height may be written, so x must not pick up even a
    // rounding error.
    EXPECT_EQ(gondola.localPosition().x, 0.0f);
  }
  EXPECT_NEAR(lo, -0.1f, 0.01f);
  EXPECT_NEAR(hi, 28.1f, 0.01f);
}

TEST_F(RidesTest, SwingPhaseWrapsAt360AndRestartsFromUpright) {
  load(model("Boat", ride("RideSchiffschaukel"), pathsOf("RideSchiffschaukel")));
  const auto& boat = *t.obj("Boat").components()[0];
  // 515 steps of 0.7 add up to 360.5, and the wrap subtracts 360 and keeps 0.5. A reset to zero
  // would fail the check below. The tolerance absorbs the rounding of 515 float additions.
  t.frames(515, 0.7);  // the last advance passes 360
  const float phase = field(boat, "gondelarm_sin").get<float>();
  EXPECT_NEAR(phase, 0.5f, 0.01f);
  // The frame that wrapped had set its pose from the phase before the advance, so one more tiny
  // frame is needed to show the remainder: 80 * sin(0.5) is about 38.4 degrees.
  t.frames(1, 1e-6);  // the pose of the small remainder
  EXPECT_TRUE(poseIs(t.obj("Boat/plattform/staender/gondel_arm"), {0, 0, 80 * std::sin(phase)}));
}

TEST_F(RidesTest, CondorHeadWaitsFiveSecondsWhileArmsAndRingsTurn) {
  load(model("Condor", ride("RideCondor"), pathsOf("RideCondor")));
  const auto& condor = *t.obj("Condor").components()[0];
  auto& head = t.obj("Condor/plattform_typ_02a/mast/hubwerk");
  // 4.9 s, just short of the five-second wait. The expected angles fit 50 degrees per second for
  // the arm holder, 245, and -120 for the ring, -588 + 360 = -228.
  t.frames(49, 0.1);
  EXPECT_EQ(head.localPosition(), eng::Vec3(0, 3.45f, -1.758529f));
  EXPECT_EQ(field(condor, "hubwerk_mode"), 0);
  EXPECT_TRUE(poseIs(t.obj("Condor/plattform_typ_02a/mast/hubwerk/arm_halter"), {0, 245, 0}));
  EXPECT_TRUE(poseIs(t.obj("Condor/plattform_typ_02a/mast/hubwerk/arm_halter/arm4/ring"), {0, -228, 0}));
  t.frames(3, 0.1);  // the wait ends near 5 s; the head then rises 2 units per second
  EXPECT_EQ(field(condor, "hubwerk_mode"), 1);
  EXPECT_GT(head.localPosition().y, 3.45f);
  // Rounding of the summed 0.1 s steps decides on which frame the wait ends, so the exact height
  // is left open. At most two frames of rising fit in, 0.2 units each, hence the 0.4.
  EXPECT_LE(head.localPosition().y, 3.45f + 0.4f + 1e-4f);
}

// One full cycle with large steps: each moving phase stops at the first frame at or past its limit,
// and the next phase starts from the overshot value.
TEST_F(RidesTest, LiftAndTiltCyclesOvershootTheirLimitsByLessThanAStep) {
  // step is the distance covered in one frame, speed times dt: for the Condor 2 * 0.7 = 1.4. start
  // is the value during the first wait; low and high are the limits at which the moving phases
  // stop.
  struct Cycle {
    const char* type;
    std::vector<std::string> paths;
    const char* modeField;
    const char* valueField;
    float dt, step, start, low, high;
  };
  const std::vector<Cycle> cycles = {
      {"RideCondor", pathsOf("RideCondor"), "hubwerk_mode", "hubwerk_ypos",
       0.7f, 1.4f, 3.45f, 3.45f, 37.6f},
      {"RideFlyaway", pathsOf("RideFlyaway"), "arm_mode", "arm_rot", 0.7f, 4.2f, 0,
       0.01f, 75},
      {"RideTakeoff", pathsOf("RideTakeoff"), "arm_mode", "arm_rot", 0.7f, 2.8f, 6.59f, 6.59f, 55},
  };
  for (const auto& c : cycles) {
    SCOPED_TRACE(c.type);
    TestRuntime rt;
    rt.load({{"objects", {model("Ride", ride(c.type), c.paths)}}});
    const auto& r = *rt.obj("Ride").components()[0];
    auto mode = [&] { return field(r, c.modeField).get<int>(); };
    auto value = [&] { return field(r, c.valueField).get<float>(); };
    std::vector<int> modes;
    std::vector<float> at;
    // The cap of 400 frames ends the loop if a ride never changes mode, and the size check below
    // then fails instead of the test hanging.
    for (int f = 0; f < 400 && modes.size() < 5; ++f) {
      const int before = mode();
      rt.frames(1, c.dt);
      // The first frame is recorded whatever the mode, and later ones only when the mode changes.
      // Each entry in at therefore holds the value at the moment its mode began.
      if (mode() != before || modes.empty()) modes.push_back(mode()), at.push_back(value());
    }
    ASSERT_GE(modes.size(), 5u);
    // Mode 0 waits at the bottom, 1 rises, 2 waits at the top and 3 comes down. at[2] is thus
    // where the rise stopped and at[4] where the descent stopped.
    EXPECT_EQ(modes, (std::vector<int>{0, 1, 2, 3, 0}));
    EXPECT_EQ(at[0], c.start);  // waiting low, unmoved
    EXPECT_GE(at[2], c.high);
    // The Condor climbs from 3.45 in steps of 1.4: after 24 it is at 37.05, still under 37.6, and
    // the 25th stops it at 38.45, below the bound of 39.0.
    EXPECT_LT(at[2], c.high + c.step);
    EXPECT_LE(at[4], c.low);
    EXPECT_GT(at[4], c.low - c.step);
  }
}

TEST_F(RidesTest, TopspinTurnsForSpellsThenRestsThenTurnsBack) {
  load(model("Topspin", ride("RideTopspin"), pathsOf("RideTopspin")));
  const auto& spin = *t.obj("Topspin").components()[0];
  auto get = [&](const char* n) { return field(spin, n); };
  t.frames(1, 0.1);
  EXPECT_EQ(get("arm_mode"), 1);
  EXPECT_EQ(get("arm_direction"), false);
  // The frame just run has already taken 0.1 s off the timer, so it is added back to get the
  // length that was drawn.
  const float spell = get("arm_timer").get<float>() + 0.1f;
  EXPECT_GE(spell, 16.0f);
  EXPECT_LE(spell, 32.0f);

  // Turning the other way until the spell ends; the frame that ends it does not move the arm.
  float last = get("arm_rot").get<float>();
  // Starts at 1 because the frame before the loop already turned the arm.
  int turning = 1;
  while (get("arm_mode") == 1) {
    // Read before each frame, so when the loop ends it holds the angle from just before the frame
    // that ended the spell.
    last = get("arm_rot").get<float>();
    t.frames(1, 0.1);
    ++turning;
  }
  EXPECT_NEAR(turning * 0.1f, spell, 0.11f);
  EXPECT_EQ(get("arm_rot").get<float>(), last);
  const float rest = get("arm_timer").get<float>();
  EXPECT_GE(rest, 2.0f);
  EXPECT_LE(rest, 5.0f);
  // Stops at least one frame short of the end of the rest: a rest of 3.27 s gives 32 - 1 = 31
  // frames, or 3.1 s. The four frames further down then reach 3.5 s, past the end, with the arm
  // turning again.
  t.frames(int(rest / 0.1f) - 1, 0.1);
  EXPECT_EQ(get("arm_rot").get<float>(), last);  // resting
  t.frames(4, 0.1);
  EXPECT_EQ(get("arm_mode"), 1);
  EXPECT_EQ(get("arm_direction"), true);
  EXPECT_GT(get("arm_rot").get<float>(), last);
  // The gondola is held against the arm and swings within 45 degrees of that.
  const float armRot = get("arm_rot").get<float>();
  const eng::Vec3 g = t.obj("Topspin/rotationsarm_achse/gondel").localEulerAngles();
  EXPECT_TRUE(poseIs(t.obj("Topspin/rotationsarm_achse"), {armRot, 0, 0}));
  // Multiplying by the inverse of the gondola's rotation leaves only its offset from exactly
  // undoing the arm's turn. That offset is the swing, with 0.01 degrees of slack for rounding.
  EXPECT_NEAR(glm::degrees(glm::angle(eng::quatFromEuler({-armRot, 0, 0}) * glm::inverse(eng::quatFromEuler(g)))), 0,
              45.01f);
}

TEST_F(RidesTest, TimeScaleZeroHoldsEveryRideAnd14RunsThemFaster) {
  // Returns the scooter's angle and hands back the Condor's timer through the reference. The scale
  // is set after loading but before the first frame, so it applies to each of the 60 frames.
  auto rotAfter = [](float scale, float& condorTimer) {
    TestRuntime rt;
    rt.load({{"objects",
              {model("Scooter", ride("RideAutoscooter"), pathsOf("RideAutoscooter")),
               model("Condor", ride("RideCondor"), pathsOf("RideCondor"))}}});
    rt->time().setTimeScale(scale);
    rt.frames(60);
    condorTimer = field(*rt.obj("Condor").components()[0], "hubwerk_timer").get<float>();
    return field(*rt.obj("Scooter").components()[0], "wagen_rot").get<float>();
  };
  float timer0, timer1, timer14;
  EXPECT_EQ(rotAfter(0.0f, timer0), 0.0f);
  EXPECT_EQ(timer0, 0.0f);
  EXPECT_NEAR(rotAfter(1.0f, timer1), 25.0f, 1e-3);
  EXPECT_NEAR(rotAfter(1.4f, timer14), 35.0f, 1e-3);
  // The ratio is compared rather than a fixed number, so timer1 must already have been filled by
  // the call with scale 1.
  EXPECT_NEAR(timer14, 1.4f * timer1, 1e-4);
}

TEST_F(RidesTest, RideWithAMissingPartReportsItOnceAndStandsStill) {
  // The path skips a level, so arm1 and a gondola exist but the arm between them does not.
  load(model("Circus", ride("RideFlyingCircus"), {"plattform/staender/arm1/gondel"}));  // no arm2
  t.frames(30);
  EXPECT_EQ(t->log().count("RideFlyingCircus on \"Circus\": the model has no \"arm2\" under \"arm1\""), 1u);
  // arm1 is present and could turn, but one missing part must hold the whole ride still.
  EXPECT_TRUE(poseIs(t.obj("Circus/plattform/staender/arm1"), {0, 0, 0}));
}

// A ride's angles, phases, timers and parts are its own: a scene that sets one does not load.
TEST_F(RidesTest, SceneDataCannotSetARidesState) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"RideAutoscooter", "wagen_rot"},     {"RideBooster", "gondel_sin1"},      {"RideBreakdancer", "kreuz_rotation"},
      {"RideCondor", "hubwerk_mode"},       {"RideDampfkarussell", "teller_rot"}, {"RideFlyaway", "arm_timer"},
      {"RideFlyingCircus", "arm2_rot"},     {"RideFreefall", "sin"},             {"RideFrisbee", "arm_sin"},
      {"RideOctopus", "kreuz_rot"},         {"RideRiesenrad", "gondel_rotation"}, {"RideSchiffschaukel", "gondelarm_sin"},
      {"RideTakeoff", "arm_rot"},           {"RideTopscan", "gondel_sin"},       {"RideTopspin", "arm_direction"},
      {"RideWildeMaus", "wagen"},
  };
  for (const auto& [type, key] : cases) {
    SCOPED_TRACE(type);
    json components = ride(type);
    // The same number goes into every field, whether it holds an angle, a flag or parts. The
    // expected message is the one about private state, so a refusal for a wrong type would not
    // pass.
    components[0][key] = 100;
    std::vector<std::string> errors;
    EXPECT_EQ(t->scenes().loadFromJson("Fair", {{"objects", {{{"name", "Ride"}, {"components", components}}}}}, false,
                                       &errors),
              nullptr);
    const std::string wanted = std::string("field \"") + key + "\": private state of the script";
    // Searches all errors, since the refusal need not be the only one or the first.
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& e) { return e.find(wanted) != std::string::npos; }))
        << (errors.empty() ? std::string("no error") : errors.front());
  }
}

// ... and yet every table of it reads back, the per-gondola ones included.
TEST_F(RidesTest, BoosterStateTablesReadBackPerGondola) {
  load(model("Booster", ride("RideBooster"), kBooster));
  // The tables are filled when the ride starts, so a frame has to run before they are read.
  t.frames(1);
  const auto& booster = *t.obj("Booster").components()[0];
  for (const char* name : {"gondel_start_rot", "gondel_sin1", "gondel_sin2", "gondel_sin3", "gondel_add1", "gondel_add2",
                           "gondel_add3", "gondeln"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(field(booster, name).size(), 16u);
  }
  // The bounds are those of the range from which the swing test above draws its rates.
  for (const auto& rate : field(booster, "gondel_add2")) {
    EXPECT_GE(rate.get<float>(), 0.2f);
    EXPECT_LE(rate.get<float>(), 3.0f);
  }
  // Index 3 is the fourth cross. A reference to an object reads back as its full scene path,
  // beginning with the root's name.
  EXPECT_EQ(field(booster, "kreuze")[3], "Booster/plattform_typ_01b/teller_null/teller/kreuz4");
}
