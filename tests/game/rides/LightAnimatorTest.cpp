// Light boards that flip their material's textures.
#include <gtest/gtest.h>

#include "engine/render/Material.h"
#include "tests/support/TestRuntime.h"

using json = nlohmann::json;
using testsupport::TestRuntime;

namespace {

// The test holds the same "Lights" material that the component is given by name, so the
// component's texture changes can be read straight from it. The assets must be set before the
// material is fetched and the scene loaded.
struct Board {
  TestRuntime t;
  std::shared_ptr<eng::Material> lights;

  Board(float speed, json textures) {
    t->assets().setData({{"textures", {{"A", json::object()}, {"B", json::object()}, {"C", json::object()}}},
                         {"materials", {{"Lights", {{"mainTexture", "A"}}}}}});
    lights = t->assets().get<eng::Material>("Lights");
    t.load({{"objects",
             {{{"name", "Board"},
               {"components",
                {{{"type", "LightAnimator"}, {"speed", speed}, {"material", "Lights"}, {"textures", textures}}}}}}}});
  }
  std::string shown() { return lights->mainTexture()->name; }
  std::string glowing() { return lights->getTexture("_Illum") ? lights->getTexture("_Illum")->name : ""; }
};

}  // namespace

TEST(LightAnimatorTest, FramesFollowTheSpeedInEitherDirection) {
  // frameTime after n frames of 0.1 s at speed ±5 is ±0.5 n; the frame is its integer part modulo 3.
  for (float speed : {5.0f, -5.0f}) {
    SCOPED_TRACE(speed);
    Board b(speed, {"A", "B", "C"});
    std::string seen;
    for (int f = 0; f < 10; ++f) {
      b.t.frames(1, 0.1);
      seen += b.shown();
      EXPECT_EQ(b.glowing(), b.shown());
    }
    // At speed 5 the times run 0.5, 1.0, 1.5, 2.0, 2.5, 3.0 and so on, giving frames 0, 1, 1, 2,
    // 2, 0. At -5 only the sign differs, and the same letters are expected.
    EXPECT_EQ(seen, "ABBCCAABBC");
  }
}

TEST(LightAnimatorTest, NoTexturesChangesNothing) {
  Board b(5, json::array());
  b.t.frames(10, 0.1);
  EXPECT_EQ(b.shown(), "A");
  EXPECT_EQ(b.glowing(), "");
}

TEST(LightAnimatorTest, HoldsStillAtTimeScaleZero) {
  Board b(5, {"A", "B", "C"});
  // Without the zero scale, ten such frames would end on "C", as the test above shows, so "A"
  // means that time stood still.
  b.t->time().setTimeScale(0);
  b.t.frames(10, 0.1);
  EXPECT_EQ(b.shown(), "A");
}
