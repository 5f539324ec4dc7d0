// A ride's frame step does arithmetic on the parts it found when it was created: no allocation.
// This program counts every allocation through the global operator new.
#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "tests/game/rides/RideFixture.h"
#include "tests/support/CountingNew.h"

using namespace ridetest;
using testsupport::TestRuntime;

TEST(RideStepAllocationTest, FrameStepsOfEveryRideAllocateNothing) {
  TestRuntime t;
  json clips = {{"fahren_loop", {{"length", 100.0}}}};
  std::map<std::string, json> cars;
  for (int k = 1; k <= 7; ++k) {
    const std::string init = "fahren_init" + std::to_string(k);
    clips[init] = {{"length", 1.0}};
    cars["wilde_maus_wagen" + std::to_string(k)] = {
        {"components", {{{"type", "ClipAnimation"}, {"clips", {init, "fahren_loop"}}}}}};
  }
  t->assets().setData({{"clips", clips},
                       {"textures", {{"A", json::object()}, {"B", json::object()}}},
                       {"materials", {{"Lights", json::object()}}}});
  json rides = json::array();
  for (const auto& [type, paths] : ridePaths()) rides.push_back(model(type, ride(type), paths));
  rides.push_back(model("RideWildeMaus", ride("RideWildeMaus"), {}, cars));
  rides.push_back({{"name", "Lights"},
                   {"components",
                    {{{"type", "LightAnimator"}, {"speed", 3}, {"material", "Lights"}, {"textures", {"A", "B"}}}}}});
  const long atStart = testsupport::allocations();
  t.load({{"objects", rides}});
  ASSERT_GT(testsupport::allocations(), atStart);  // the count is live
  t.frames(120, 0.1);  // past the lead-in clips and the first texture flips

  std::vector<eng::Component*> steps;
  for (const auto& r : rides) steps.push_back(t.obj(r["name"].get<std::string>()).components()[0]);
  ASSERT_EQ(steps.size(), 17u);
  const long before = testsupport::allocations();
  for (int f = 0; f < 600; ++f)
    for (auto* c : steps) eng::LifecycleAccess::update(*c);
  EXPECT_EQ(testsupport::allocations() - before, 0);
  EXPECT_TRUE(t->log().lines().empty()) << t->log().lines().front().text;
}
