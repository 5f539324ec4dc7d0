// The shipped interface passes the layout check on every screen shape: no control overlaps another,
// lies off screen or is smaller than a thumb, no text overflows, and nothing falls back to the column.
// (Until every shipped canvas element has its UiRect this fails, listing what is left to place.)
#include <gtest/gtest.h>

#include "engine/ui/LayoutCheck.h"
#include "tests/support/TestRuntime.h"

TEST(ShippedHudLayout, HasNoLayoutFinding) {
  testsupport::TestRuntime t({.dataDir = testsupport::sourceDir() / "data"});
  std::string all;
  for (const auto& f : eng::layoutCheck(t.rt())) all += f + "\n";
  EXPECT_TRUE(all.empty()) << all;
}
