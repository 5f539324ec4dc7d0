// The wild mouse's cars: each runs its own lead-in clip, then the track clip over and over.
#include <gtest/gtest.h>

#include "engine/anim/ClipAnimation.h"
#include "tests/game/rides/RideFixture.h"

using namespace ridetest;
using testsupport::TestRuntime;

namespace {

struct WildeMausTest : ::testing::Test {
  TestRuntime t;

  void SetUp() override {
    json clips = {{"fahren_loop", {{"length", 10.0}}}};
    for (int k = 1; k <= 7; ++k) clips["fahren_init" + std::to_string(k)] = {{"length", double(k)}};
    t->assets().setData({{"clips", clips}});
    std::map<std::string, json> cars;
    for (int k = 1; k <= 7; ++k)
      cars["wilde_maus_wagen" + std::to_string(k)] = {
          {"components", {{{"type", "ClipAnimation"}, {"clips", {"fahren_init" + std::to_string(k), "fahren_loop"}}}}}};
    t.load({{"objects", {model("Maus", ride("RideWildeMaus"), {}, cars)}}});
  }
  eng::ClipAnimation& car(int k) { return t.get<eng::ClipAnimation>("Maus/wilde_maus_wagen" + std::to_string(k)); }
  std::string clipOf(int k) { return car(k).current() ? car(k).current()->name : ""; }
  int loopsPlayed(int k) {
    int n = 0;
    for (const auto& e : t->trace().recorded())
      if (e["event"] == "clip played" && e["object"] == "Maus/wilde_maus_wagen" + std::to_string(k) &&
          e["clip"] == "fahren_loop")
        ++n;
    return n;
  }
};

}  // namespace

TEST_F(WildeMausTest, EachCarRunsItsLeadInBeforeTheTrackClip) {
  t.frames(1);
  for (int k = 1; k <= 7; ++k) EXPECT_EQ(clipOf(k), "fahren_init" + std::to_string(k));
  t.run(2.5);  // 2.5 s in: cars 1 and 2 are on the track, the others still on their way
  EXPECT_EQ(clipOf(1), "fahren_loop");
  EXPECT_EQ(clipOf(2), "fahren_loop");
  EXPECT_EQ(clipOf(3), "fahren_init3");
  EXPECT_EQ(clipOf(7), "fahren_init7");
}

TEST_F(WildeMausTest, TrackClipRestartsInTheFrameItEnds) {
  for (int f = 0; f < 60 * 25; ++f) {
    t.frames(1);
    for (int k = 1; k <= 7; ++k) ASSERT_TRUE(car(k).isPlaying()) << "car " << k << " idle at frame " << f;
  }
  EXPECT_EQ(loopsPlayed(1), 3);  // from 1 s, 11 s and 21 s
  EXPECT_EQ(loopsPlayed(7), 2);  // from 7 s and 17 s
}
