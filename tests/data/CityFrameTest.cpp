// The shipped City, left to run on its own (traffic, triggers, sounds, animation, delayed calls):
// once it has settled, a frame allocates nothing. This program counts every allocation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/CountingNew.h"
#include "tests/support/TestRuntime.h"

TEST(CityFrames, ShippedCityRunsAThousandFramesWithoutAllocating) {
  testsupport::TestRuntime t({.saveDir = testsupport::freshTempDir(), .dataDir = testsupport::sourceDir() / "data"});
  ASSERT_TRUE(t->scenes().loadNow("City"));
  t->trace().setRecording(false);  // as when playing: nothing traced
  t.frames(600);  // starts, first passes, pools and lists at their working size
  const long before = testsupport::allocations();
  t.frames(1000);
  EXPECT_EQ(testsupport::allocations() - before, 0);
  EXPECT_GT(t->allObjects().size(), 100u) << "the City is there";
}
