/*
 * Checks the conversions between Euler degrees and quaternions against results worked out by hand.
 * Tables of cases feed parameterised tests that turn angles into a quaternion, then look at where
 * the basis vectors land, read the angles back, or compare two rotations. Reading back is held to
 * one canonical triple, with separate tests around pitch 90, where yaw and roll merge, and for
 * non-unit quaternions. The last test compares quatFromEuler bit for bit with a plain product of
 * three axis turns.
 */
#include "engine/math/Euler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <ostream>

namespace eng {
namespace {

constexpr float kVecTol = 1e-6f;
// In degrees, and looser than kVecTol because floats just below 360 are already about 3e-5 apart.
constexpr float kAngleTol = 1e-3f;

const Vec3 kRight(1, 0, 0);
const Vec3 kUp(0, 1, 0);
const Vec3 kForward(0, 0, 1);

void expectVecNear(Vec3 actual, Vec3 expected, float tol, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, tol) << what;
  EXPECT_NEAR(actual.y, expected.y, tol) << what;
  EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

// Shortest distance between two angles on the circle, so 359.9999 matches 0.
float circularDiff(float a, float b) {
  // fmod drops whole turns from the gap, and the next line takes the shorter way round: 350
  // against 10 gives 340, which becomes 20.
  const float d = std::fmod(std::fabs(a - b), 360.0f);
  return d > 180.0f ? 360.0f - d : d;
}

void expectAnglesNear(Vec3 actual, Vec3 expected) {
  EXPECT_LE(circularDiff(actual.x, expected.x), kAngleTol) << "x " << actual.x;
  EXPECT_LE(circularDiff(actual.y, expected.y), kAngleTol) << "y " << actual.y;
  EXPECT_LE(circularDiff(actual.z, expected.z), kAngleTol) << "z " << actual.z;
}

// The sign bit is tested separately because -0.0f >= 0.0f is true, so the lower bound alone would
// let a negative zero through.
void expectCanonicalRange(Vec3 e) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(e[i], 0.0f) << "component " << i;
    EXPECT_LT(e[i], 360.0f) << "component " << i;
    EXPECT_FALSE(std::signbit(e[i])) << "component " << i;
  }
}

// --- Where the world basis lands, worked out by hand from the fixed-axis
// order z, then x, then y.

struct BasisCase {
  const char* name;
  Vec3 euler;
  // Expected images of the three world axes. For pitchThenYaw, up is pitched to (0, 0, 1) and then
  // yawed to (1, 0, 0). In the reverse order yaw would leave up alone and pitch would end at (0,
  // 0, 1), so a wrong multiplication order fails.
  Vec3 right, up, forward;
  // GoogleTest finds this friend by argument-dependent lookup and prints the case name on failure
  // instead of the raw bytes of the struct.
  friend void PrintTo(const BasisCase& c, std::ostream* os) { *os << c.name; }
};

class EulerBasis : public ::testing::TestWithParam<BasisCase> {};

TEST_P(EulerBasis, RotatesWorldBasisAsWorkedOut) {
  const BasisCase& c = GetParam();
  const Quat q = quatFromEuler(c.euler);
  expectVecNear(rightOf(q), c.right, kVecTol, "right");
  expectVecNear(upOf(q), c.up, kVecTol, "up");
  expectVecNear(forwardOf(q), c.forward, kVecTol, "forward");
  // A rotation is linear, so any vector follows from the basis images.
  const Vec3 v(1.5f, -2.0f, 3.0f);
  // The sum of scaled images has larger components and more rounding than a single axis, hence the
  // wider tolerance. For yaw90 it gives (3, -2, -1.5).
  expectVecNear(rotateVector(q, v),
                v.x * c.right + v.y * c.up + v.z * c.forward, 1e-5f,
                "arbitrary vector");
}

// These cases fix the sign of each axis: positive yaw swings forward towards right, positive pitch
// tips forward down, and positive roll lifts right towards up. Pitches of 450 and -270 must match
// 90.
INSTANTIATE_TEST_SUITE_P(
    Axes, EulerBasis,
    ::testing::Values(
        BasisCase{"identity", {0, 0, 0}, kRight, kUp, kForward},
        BasisCase{"yaw90", {0, 90, 0}, {0, 0, -1}, kUp, {1, 0, 0}},
        BasisCase{"yawMinus90", {0, -90, 0}, {0, 0, 1}, kUp, {-1, 0, 0}},
        BasisCase{"yaw180", {0, 180, 0}, {-1, 0, 0}, kUp, {0, 0, -1}},
        BasisCase{"pitch90Down", {90, 0, 0}, kRight, {0, 0, 1}, {0, -1, 0}},
        BasisCase{"pitchMinus90Up", {-90, 0, 0}, kRight, {0, 0, -1},
                  {0, 1, 0}},
        BasisCase{"pitch450", {450, 0, 0}, kRight, {0, 0, 1}, {0, -1, 0}},
        BasisCase{"pitchMinus270", {-270, 0, 0}, kRight, {0, 0, 1},
                  {0, -1, 0}},
        BasisCase{"roll90", {0, 0, 90}, {0, 1, 0}, {-1, 0, 0}, kForward},
        BasisCase{"rollMinus90", {0, 0, -90}, {0, -1, 0}, {1, 0, 0},
                  kForward}));

// Each pair of axes composed; the reverse order gives different images.
INSTANTIATE_TEST_SUITE_P(
    Order, EulerBasis,
    ::testing::Values(
        BasisCase{"pitchThenYaw", {90, 90, 0}, {0, 0, -1}, {1, 0, 0},
                  {0, -1, 0}},
        BasisCase{"rollThenYaw", {0, 90, 90}, {0, 1, 0}, {0, 0, 1},
                  {1, 0, 0}},
        BasisCase{"rollThenPitch", {90, 0, 90}, {0, 0, 1}, {-1, 0, 0},
                  {0, -1, 0}}));

// --- Reading angles back.

struct ReadBackCase {
  const char* name;
  Vec3 euler;
  // Pitch lies in 0 to 90 or 270 to 360, and the other two angles in 0 to 360. A pitch past the
  // pole folds: {120, 30, 40} becomes 180 - 120 = 60, 30 + 180 = 210 and 40 + 180 = 220.
  Vec3 expected;  // canonical triple
  // The whole turn is then reported as yaw: looking down, {90, 200, 50} gives 200 - 50 = 150;
  // looking up, {270, 10, 50} gives 10 + 50 = 60.
  bool gimbal;    // roll must come back exactly 0
  friend void PrintTo(const ReadBackCase& c, std::ostream* os) {
    *os << c.name;
  }
};

class EulerReadBack : public ::testing::TestWithParam<ReadBackCase> {};

// Checks the result in two ways: against the triple written by hand, and by converting it back and
// comparing rotations. The second catches a wrong expected triple as well as a wrong conversion.
TEST_P(EulerReadBack, ReturnsCanonicalTripleOfSameRotation) {
  const ReadBackCase& c = GetParam();
  const Quat q = quatFromEuler(c.euler);
  const Vec3 out = eulerFromQuat(q);
  expectCanonicalRange(out);
  expectAnglesNear(out, c.expected);
  EXPECT_TRUE(sameRotation(quatFromEuler(out), q))
      << angleBetween(quatFromEuler(out), q);
  // Compared exactly because expectAnglesNear would also accept a roll such as 0.0005.
  if (c.gimbal) {
    EXPECT_EQ(out.z, 0.0f);
  }
}

// Angles that need no folding, just wrapping into one turn: -45 becomes 315, 400 becomes 40 and
// 720.25 becomes 0.25. Roll 181 stays as it is, so roll is not limited to half a turn.
INSTANTIATE_TEST_SUITE_P(
    Inverts, EulerReadBack,
    ::testing::Values(
        ReadBackCase{"zero", {0, 0, 0}, {0, 0, 0}, false},
        ReadBackCase{"general", {10, 20, 30}, {10, 20, 30}, false},
        ReadBackCase{"negativeYaw", {45, -30, 60}, {45, 330, 60}, false},
        ReadBackCase{"negativePitchRoll", {-45, 190, -10}, {315, 190, 350},
                     false},
        ReadBackCase{"nearDown", {89, 10, 20}, {89, 10, 20}, false},
        ReadBackCase{"nearUp", {-89, 200, 300}, {271, 200, 300}, false},
        ReadBackCase{"yawBeyondTurn", {30, 400, -20}, {30, 40, 340}, false},
        ReadBackCase{"yawNear180", {0, 179.5f, 0}, {0, 179.5f, 0}, false},
        ReadBackCase{"rollPast180", {60, 0, 181}, {60, 0, 181}, false},
        ReadBackCase{"oddYawNegative", {0, -264.27f, 0}, {0, 95.73f, 0},
                     false},
        ReadBackCase{"oddYawPositive", {0, 478.856f, 0}, {0, 118.856f, 0},
                     false},
        ReadBackCase{"severalTurns", {-360.5f, 0, 720.25f}, {359.5f, 0, 0.25f},
                     false}));

// Pitch outside (-90, 90) folds back with yaw and roll turned half a turn.
INSTANTIATE_TEST_SUITE_P(
    FoldsPitch, EulerReadBack,
    ::testing::Values(
        ReadBackCase{"pitch100", {100, 0, 0}, {80, 180, 180}, false},
        ReadBackCase{"pitchMinus100", {-100, 0, 0}, {280, 180, 180}, false},
        ReadBackCase{"pitch180", {180, 0, 0}, {0, 180, 180}, false},
        ReadBackCase{"pitch120", {120, 30, 40}, {60, 210, 220}, false},
        ReadBackCase{"pitch200", {200, 10, 20}, {340, 190, 200}, false}));

// At pitch +-90 only yaw - roll (down) or yaw + roll (up) is defined.
INSTANTIATE_TEST_SUITE_P(
    GimbalLock, EulerReadBack,
    ::testing::Values(
        ReadBackCase{"downYaw", {90, 30, 0}, {90, 30, 0}, true},
        ReadBackCase{"downRoll", {90, 0, -30}, {90, 30, 0}, true},
        ReadBackCase{"downBoth", {90, 200, 50}, {90, 150, 0}, true},
        ReadBackCase{"upYaw", {-90, 30, 0}, {270, 30, 0}, true},
        ReadBackCase{"upRoll", {-90, 0, 30}, {270, 30, 0}, true},
        ReadBackCase{"upBoth", {270, 10, 50}, {270, 60, 0}, true}));

// Either side of the gimbal cut-off the triple must still describe the
// quaternion it came from. A large roll makes a cut-off set too wide show.
TEST(EulerNearGimbal, ReadBackKeepsRotation) {
  // 89.99999f and 90.00001f are the floats right next to 90. The rotation is compared instead of
  // the angles, since the triple may change form at the cut-off: at exactly 90, yaw 40 and roll
  // 150 merge into a yaw of 40 - 150 = -110, that is 250.
  for (float pitch : {89.9f, 89.99f, 89.999f, 89.9999f, 89.99999f, 90.0f,
                      90.00001f, 90.001f, 90.1f, -89.999f, -90.0f, 269.9999f}) {
    const Quat q = quatFromEuler({pitch, 40, 150});
    const Vec3 out = eulerFromQuat(q);
    expectCanonicalRange(out);
    EXPECT_TRUE(sameRotation(quatFromEuler(out), q))
        << "pitch " << pitch << " off by "
        << angleBetween(quatFromEuler(out), q);
  }
}

// A quaternion that went through blending or renormalisation carries a few
// ulps of noise; at pitch 90 that must not turn into arbitrary yaw and roll.
TEST(EulerNearGimbal, FloatNoiseStillReadsAsLocked) {
  Quat q = quatFromEuler({90, 30, 0});
  // x is about 0.683 and z about -0.183, so both steps move away from zero while w and y stay.
  // This upsets the balance between the components that marks pitch 90, by a few of the smallest
  // float steps.
  q.x = std::nextafter(std::nextafter(q.x, 2.0f), 2.0f);
  q.z = std::nextafter(q.z, -2.0f);
  const Vec3 out = eulerFromQuat(q);
  expectAnglesNear(out, {90, 30, 0});
  EXPECT_EQ(out.z, 0.0f);
}

TEST(EulerReadBackEdges, NeverReturns360OrNegativeZero) {
  // Tiny negative angles sit a hair below 360 and round up to it in float.
  for (Vec3 e : {Vec3(0, -1e-6f, 0), Vec3(-1e-6f, -1e-6f, -1e-6f),
                 Vec3(0, 0, -1e-7f)}) {
    const Vec3 out = eulerFromQuat(quatFromEuler(e));
    expectCanonicalRange(out);
    expectAnglesNear(out, {0, 0, 0});
  }
  // Both are the identity, with w given first. With w at -1, products with the zero components
  // come out as -0, which must not reach the returned angles.
  expectCanonicalRange(eulerFromQuat(Quat(1, 0, 0, 0)));
  expectCanonicalRange(eulerFromQuat(Quat(-1, 0, 0, 0)));
}

TEST(EulerReadBackEdges, AcceptsNonUnitAndZeroQuaternions) {
  const Quat q = quatFromEuler({10, 20, 30});
  // Scaling by 4 or negating leaves the rotation unchanged, but formulas that assume unit length
  // would give other angles for the scaled one.
  expectAnglesNear(eulerFromQuat(q * 4.0f), {10, 20, 30});
  expectAnglesNear(eulerFromQuat(-q), {10, 20, 30});
  // A zero quaternion is no rotation, not NaN.
  const Vec3 zero = eulerFromQuat(Quat(0, 0, 0, 0));
  // Equality treats -0 and 0 as the same, so the signs are checked separately below.
  EXPECT_EQ(zero, Vec3(0, 0, 0));
  EXPECT_FALSE(std::signbit(zero.x) || std::signbit(zero.y) ||
               std::signbit(zero.z));
}

// --- Normalising angles.

struct NormCase {
  float in;
  float expected;
};

TEST(NormalizeEulerDegrees, WrapsEachComponentIndependently) {
  const NormCase cases[] = {
      {478.856f, 118.856f}, {-264.27f, 95.73f}, {-0.0f, 0.0f},
      {360.0f, 0.0f},       {720.5f, 0.5f},     {-360.0f, 0.0f},
      {-720.25f, 359.75f},  {0.0f, 0.0f},       {359.5f, 359.5f},
      {1e7f, 280.0f},       {-1e-6f, 0.0f},  // would round up to 360
  };
  for (const NormCase& c : cases) {
    for (int axis = 0; axis < 3; ++axis) {
      // The two untouched components hold 7, already in range, and must come back exactly, so work
      // on one axis cannot leak into another.
      Vec3 in(7.0f, 7.0f, 7.0f);
      in[axis] = c.in;
      const Vec3 out = normalizeEulerDegrees(in);
      // A plain comparison rather than one on the circle: a result just under 360 where 0 is
      // expected must fail. For 1e7, removing 27777 turns (9999720) leaves 280.
      EXPECT_NEAR(out[axis], c.expected, 1e-4f) << c.in << " axis " << axis;
      EXPECT_LT(out[axis], 360.0f) << c.in;
      EXPECT_FALSE(std::signbit(out[axis])) << c.in;
      for (int other = 0; other < 3; ++other) {
        if (other != axis) {
          EXPECT_EQ(out[other], 7.0f);
        }
      }
    }
  }
}

// --- Comparing rotations.

struct PairCase {
  const char* name;
  Vec3 a, b;
  bool same;
  friend void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }
};

class EulerSameRotation : public ::testing::TestWithParam<PairCase> {};

TEST_P(EulerSameRotation, MatchesHandResult) {
  const PairCase& c = GetParam();
  EXPECT_EQ(sameRotation(quatFromEuler(c.a), quatFromEuler(c.b)), c.same);
}

// At pitch 90 yaw minus roll decides: {90, 30, 0} and {90, 0, -30} both give 30, while {90, 0, 30}
// gives -30 and must differ. In fullTurns each angle is off by exactly 360.
INSTANTIATE_TEST_SUITE_P(
    Pairs, EulerSameRotation,
    ::testing::Values(
        PairCase{"yawBeyondTurn", {0, 478.856f, 0}, {0, 118.856f, 0}, true},
        PairCase{"pitchHalfTurn", {180, 0, 0}, {0, 180, 180}, true},
        PairCase{"pitchFolded", {100, 0, 0}, {80, 180, 180}, true},
        PairCase{"gimbalDown", {90, 30, 0}, {90, 0, -30}, true},
        PairCase{"gimbalUp", {-90, 0, 30}, {-90, 30, 0}, true},
        PairCase{"fullTurns", {10, 20, 30}, {370, -340, 390}, true},
        PairCase{"gimbalWrongSign", {90, 30, 0}, {90, 0, 30}, false},
        PairCase{"pitchIsNotRoll", {30, 0, 0}, {0, 0, 30}, false},
        PairCase{"justOverTolerance", {0, 0, 0}, {0, 0.02f, 0}, false}));

TEST(EulerSameRotation, NegatedAndScaledQuaternionsAreSame) {
  for (Vec3 e : {Vec3(0, 0, 0), Vec3(10, 20, 30), Vec3(180, 0, 0),
                 Vec3(90, 45, 0)}) {
    const Quat q = quatFromEuler(e);
    // q and -q have a dot product of -1 yet describe the same rotation, so the sign must be
    // ignored. The half turn in the list has w near 0, where the sign of w says little.
    EXPECT_TRUE(sameRotation(q, -q));
    EXPECT_NEAR(angleBetween(q, -q), 0.0f, 1e-4f);
    EXPECT_TRUE(sameRotation(q, q * 3.0f));
    EXPECT_TRUE(sameRotation(-q * 0.5f, q));
  }
}

// The tolerance is in degrees. By default 0.005 passes here and 0.02 fails in the table above, so
// the default lies between them; the 5 degree pairs test an explicit limit from both sides.
TEST(EulerSameRotation, HonoursTolerance) {
  const Quat a = quatFromEuler({0, 0, 0});
  const Quat b = quatFromEuler({0, 0.005f, 0});
  EXPECT_TRUE(sameRotation(a, b));
  EXPECT_FALSE(sameRotation(a, b, 0.001f));
  EXPECT_TRUE(sameRotation(a, quatFromEuler({0, 5, 0}), 5.01f));
  EXPECT_FALSE(sameRotation(a, quatFromEuler({0, 5, 0}), 4.99f));
}

struct AngleCase {
  const char* name;
  Vec3 a, b;
  // The shorter way round, so it never exceeds 180.
  float degrees;
  friend void PrintTo(const AngleCase& c, std::ostream* os) { *os << c.name; }
};

class EulerAngleBetween : public ::testing::TestWithParam<AngleCase> {};

TEST_P(EulerAngleBetween, MatchesHandResultBothWays) {
  const AngleCase& c = GetParam();
  const Quat a = quatFromEuler(c.a);
  const Quat b = quatFromEuler(c.b);
  // Swapping the arguments reverses the relative turn but not its size, so both orders must agree.
  EXPECT_NEAR(angleBetween(a, b), c.degrees, 1e-4f);
  EXPECT_NEAR(angleBetween(b, a), c.degrees, 1e-4f);
}

// The tiny case guards precision: the cosine of half of 0.005 degrees differs from 1 by about
// 1e-9, which a float rounds away, so an arccosine taken in float would return 0.
INSTANTIATE_TEST_SUITE_P(
    Pairs, EulerAngleBetween,
    ::testing::Values(
        AngleCase{"same", {10, 20, 30}, {10, 20, 30}, 0},
        AngleCase{"quarterYaw", {0, 0, 0}, {0, 90, 0}, 90},
        AngleCase{"halfYaw", {0, 0, 0}, {0, 180, 0}, 180},
        // Three quarters one way is a quarter the other way.
        AngleCase{"threeQuarterYaw", {0, 0, 0}, {0, 270, 0}, 90},
        AngleCase{"pitchDelta", {30, 0, 0}, {50, 0, 0}, 20},
        AngleCase{"tiny", {0, 0, 0}, {0, 0, 0.005f}, 0.005f},
        // Ry(180)^-1 * Rx(180) = Rz(180).
        AngleCase{"yawVersusPitchHalfTurns", {0, 180, 0}, {180, 0, 0}, 180}));

// Turns about one axis skip the trigonometry of the others; the pose must come out to the bit as
// the full product gives it (scenarios compare exact placements), signed zeros included.
TEST(QuatFromEuler, ZeroAnglesGiveTheFullProductToTheBit) {
  // The reference result: three axis turns in double, multiplied so that z acts first, then x,
  // then y, and narrowed to float once at the end. Narrowing earlier would change the last bits.
  const auto full = [](Vec3 d) {
    const auto turn = [](float deg, glm::dvec3 axis) {
      double r = std::fmod(double(deg), 360.0);
      // fmod keeps the sign of its input, so -80 becomes 280. Negative zero is not below 0 and
      // passes through with its sign.
      if (r < 0.0) r += 360.0;
      return glm::angleAxis(glm::radians(r), axis);
    };
    return Quat(turn(d.y, {0, 1, 0}) * turn(d.x, {1, 0, 0}) * turn(d.z, {0, 0, 1}));
  };
  // 360 becomes zero after reduction, while 1e-30f is not zero and still leaves a non-zero
  // component, so a shortcut that treats small angles as zero would fail. All 512 triples are
  // tried.
  const float values[] = {0.0f, -0.0f, 25.0f, -80.0f, 360.0f, 1e-30f, 90.0f, 721.5f};
  for (float x : values)
    for (float y : values)
      for (float z : values) {
        const Quat a = quatFromEuler({x, y, z}), b = full({x, y, z});
        // Comparing bytes tells -0 from 0, which comparing the floats with == would not.
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << x << ", " << y << ", " << z;
      }
}

}  // namespace
}  // namespace eng
