/*
 * Loads one object carrying two screen effects from scene JSON, then checks that the settings
 * arrive and that applied() follows the component's enabled flag and its object's active state.
 */
#include "engine/effects/ScreenEffects.h"

#include <gtest/gtest.h>

#include "tests/support/TestRuntime.h"

namespace {

testsupport::TestOptions engineOnly(int memoryMb = 4096) {
  testsupport::TestOptions o;
  o.withGame = false;
  o.memoryMb = memoryMb;
  return o;
}

TEST(ScreenEffects, SwitchOnAndOffWithTheirSettings) {
  testsupport::TestRuntime t(engineOnly());
  t.load({{"objects",
           {{{"name", "Cam"},
             {"components",
              {{{"type", "VintageFilter"}, {"intensity", 0.7}},
               {{"type", "Vignette"}, {"enabled", false}, {"smoothness", 0.5}, {"color", {0.1, 0, 0}}}}}}}}});
  auto& vintage = t.get<eng::VintageFilter>("Cam");
  auto& vignette = t.get<eng::Vignette>("Cam");
  EXPECT_TRUE(vintage.applied());
  EXPECT_EQ(vintage.intensity(), 0.7f);
  EXPECT_FALSE(vignette.applied());
  EXPECT_EQ(vignette.smoothness(), 0.5f);
  // The scene gives three colour channels, so the expected alpha of 1 has to be filled in.
  EXPECT_EQ(vignette.color(), (eng::Color{0.1f, 0, 0, 1}));

  vintage.setEnabled(false);
  vignette.setEnabled(true);
  EXPECT_FALSE(vintage.applied());
  EXPECT_TRUE(vignette.applied());
  // Vignette itself is still enabled, so the inactive object must be what stops it.
  t.obj("Cam").setActive(false);
  EXPECT_FALSE(vignette.applied());
}

}  // namespace
