// Device quality tiers (Disable) and the layer cull distances (ExampleClass).
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>

#include "engine/app/Application.h"
#include "engine/effects/ScreenEffects.h"
#include "engine/kits/Traffic.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "tests/game/flow/FlowFixture.h"

using testsupport::TestRuntime;

namespace {

// One row: a device memory size and everything expected after the scene has started. mainFar
// belongs to "Main Camera" and ownFar to the camera on "Rig", beside Disable; 1000 in either
// column means the tier left that camera at its fixture value.
struct Tier {
  int memoryMb;
  int width, height, refreshRate;
  float mainFar, ownFar;
  eng::LightShadows shadows;
  int maxVehicles, maxPedestrians;
  bool vintage;
  // -1 means no target was set, which is how the fixture starts.
  int frameRate;
};

constexpr auto Soft = eng::LightShadows::Soft;
constexpr auto None = eng::LightShadows::None;

class QualityTiers : public ::testing::TestWithParam<Tier> {};

// The fixture scene starts with both cameras at 1000, soft shadows, 10 and 10 traffic, the filter on
// and no frame-rate target; Disable sits on "Rig", not on "Main Camera".
TEST_P(QualityTiers, FollowTheDeviceMemory) {
  const Tier e = GetParam();
  // The memory size is part of the runtime's options, so it is in place before the scene starts
  // and a tier is chosen.
  TestRuntime t(flowtest::options(e.memoryMb));
  ASSERT_TRUE(t->scenes().loadNow("Tiers"));
  t.frames(1);

  const auto& app = *eng::Application::of(t.rt());
  EXPECT_EQ(app.width(), e.width);
  EXPECT_EQ(app.height(), e.height);
  EXPECT_TRUE(app.fullScreen());
  EXPECT_EQ(app.refreshRate(), e.refreshRate);
  EXPECT_EQ(t.get<eng::Camera>("Main Camera").farClipPlane(), e.mainFar);
  EXPECT_EQ(t.get<eng::Camera>("Rig").farClipPlane(), e.ownFar);
  EXPECT_EQ(t.get<eng::Light>("Directional Light").shadows(), e.shadows);
  EXPECT_EQ(t.get<eng::TrafficController>("Traffic").maxVehicles, e.maxVehicles);
  EXPECT_EQ(t.get<eng::TrafficController>("Traffic").maxPedestrians, e.maxPedestrians);
  EXPECT_EQ(t.get<eng::VintageFilter>("Rig").enabled(), e.vintage);
  EXPECT_EQ(app.targetFrameRate(), e.frameRate);
  EXPECT_FALSE(flowtest::hasProblems(t));
}

// The rows sit on both sides of each boundary, and a boundary value belongs to the lower tier:
// 3501 still gets 1280x600, while 3500 gets 800x480. Between 7501 and 7500 only the frame rate
// differs, 120 against no target. The middle tier shortens the Rig camera to 350 and the lowest
// shortens the main camera to 150. The memory size is also the test's name, so it must be unique
// among the rows.
INSTANTIATE_TEST_SUITE_P(Memory, QualityTiers,
                         ::testing::Values(Tier{7501, 1280, 600, 90, 450, 1000, Soft, 6, 6, true, 120},
                                           Tier{7500, 1280, 600, 90, 450, 1000, Soft, 6, 6, true, -1},
                                           Tier{3501, 1280, 600, 90, 450, 1000, Soft, 6, 6, true, -1},
                                           Tier{3500, 800, 480, 60, 1000, 350, None, 4, 3, false, -1},
                                           Tier{1201, 800, 480, 60, 1000, 350, None, 4, 3, false, -1},
                                           Tier{1200, 800, 480, 30, 150, 1000, None, 3, 3, false, -1},
                                           Tier{512, 800, 480, 30, 150, 1000, None, 3, 3, false, -1}),
                         [](const auto& info) { return std::to_string(info.param.memoryMb); });

// A missing object stops the tier where it is needed: what came before it in the column's order is
// applied, nothing after it.
struct Missing {
  int memoryMb;
  const char* removed;
  // True when the tier's screen size was applied before the stop, which holds for every row below.
  bool resolution;
  float mainFar, ownFar;
  bool vintage;
  int maxVehicles;
};

class TierOrder : public ::testing::TestWithParam<Missing> {};

TEST_P(TierOrder, StopsAtTheMissingObject) {
  const Missing m = GetParam();
  TestRuntime t(flowtest::options(m.memoryMb));
  nlohmann::json scene;
  // The fixture is read as JSON, not loaded by name, so that one object can be taken out before
  // the scene starts.
  std::ifstream(flowtest::fixtureDir() / "scenes" / "Tiers.json") >> scene;
  auto& objects = scene["objects"];
  // The size is read again on each pass because erasing shortens the array.
  for (std::size_t i = 0; i < objects.size(); ++i)
    if (objects[i]["name"] == m.removed) objects.erase(i);
  t.load(scene, "Tiers");
  t.frames(1);

  const auto& app = *eng::Application::of(t.rt());
  // Either tier width counts: 4096 MB leads to 1280, 2048 and 1024 MB to 800.
  EXPECT_EQ(app.width() == 1280 || app.width() == 800, m.resolution);
  EXPECT_EQ(t.get<eng::Camera>("Rig").farClipPlane(), m.ownFar);
  EXPECT_EQ(t.get<eng::VintageFilter>("Rig").enabled(), m.vintage);
  // The removed object cannot be queried, so its column in the row, such as the 0 for mainFar, is
  // only a filler and is not compared.
  if (std::string(m.removed) != "Main Camera") {
    EXPECT_EQ(t.get<eng::Camera>("Main Camera").farClipPlane(), m.mainFar);
  }
  if (std::string(m.removed) != "Traffic") {
    EXPECT_EQ(t.get<eng::TrafficController>("Traffic").maxVehicles, m.maxVehicles);
  }
  EXPECT_EQ(t->log().count("Disable"), 1u);  // one line for the cut-short start
}

// Each row fixes one point in the order of steps. With 2048 MB and no "Traffic", the Rig camera
// has already gone to 350 but the filter is still on, so the traffic step lies between them. With
// 1024 MB and no light, the filter is already off while the main camera is still at 1000 instead
// of 150.
INSTANTIATE_TEST_SUITE_P(
    Columns, TierOrder,
    ::testing::Values(Missing{4096, "Traffic", true, 450, 1000, true, 0},                    // after the far clip
                      Missing{4096, "Main Camera", true, 0, 1000, true, 10},                 // right after the resolution
                      Missing{2048, "Directional Light", true, 1000, 1000, true, 10},       // before the far clip
                      Missing{2048, "Traffic", true, 1000, 350, true, 0},                   // before the filter
                      Missing{1024, "Directional Light", true, 1000, 1000, false, 10}));    // after the filter

TEST(ExampleClass, CullsLayerTenBeyondFifteen) {
  TestRuntime t(flowtest::options());
  ASSERT_TRUE(t->scenes().loadNow("Tiers"));
  t.frames(1);
  const auto& camera = t.get<eng::Camera>("Rig");
  // Value initialization makes every entry 0, so the comparison also proves that the other 31
  // layers were left without a distance of their own.
  std::array<float, 32> expected{};
  expected[10] = 15;
  EXPECT_EQ(camera.layerCullDistances(), expected);
  EXPECT_EQ(camera.cullDistanceOf(10), 15);
  // A layer whose entry is 0 falls back to the camera's far clip plane.
  EXPECT_EQ(camera.cullDistanceOf(9), camera.farClipPlane());
}

}  // namespace
