#include "engine/kits/AttachTo.h"

#include <gtest/gtest.h>

#include "engine/math/Euler.h"
#include "tests/support/TestRuntime.h"

namespace eng {
namespace {

// A passenger kept apart from the car it rides: after the first frame it moves with the car, hidden
// children included, and switches on and off with it.
TEST(AttachToTest, RidesOnItsParentFromTheFirstFrame) {
  testsupport::TestOptions o;
  o.withGame = false;
  testsupport::TestRuntime t(o);
  t.load({{"objects",
           {{{"name", "Car"}, {"position", {10, 0, 0}}, {"rotation", {0, 90, 0}}},
            {{"name", "Part"},
             {"children",
              {{{"name", "Seat"},
                {"position", {-3, 4, 5}},
                {"components", {{{"type", "AttachTo"}, {"parent", "Car"}, {"localPosition", {0, 1, 0.5}}, {"localEuler", {0, 180, 0}}}}},
                {"children", {{{"name", "Passenger"}, {"active", false}, {"position", {0, 0.5, 0}}}}}}}}},
            {{"name", "Stay"}, {"position", {1, 2, 3}}, {"components", {{{"type", "AttachTo"}, {"parent", nullptr}}}}}}}});
  t.frames(1);
  SceneObject& seat = t.obj("Car/Seat");
  EXPECT_EQ(seat.parent(), &t.obj("Car"));
  EXPECT_EQ(seat.localPosition(), Vec3(0, 1, 0.5f));
  EXPECT_TRUE(sameRotation(seat.rotation(), quatFromEuler({0, 270, 0})));
  EXPECT_EQ(t.obj("Part").childCount(), 0u);

  t.obj("Car").setPosition({20, 0, 0});
  EXPECT_LT(glm::distance(t.obj("Car/Seat/Passenger").position(), Vec3(20.5f, 1.5f, 0)), 1e-4f);
  t.obj("Car").setActive(false);
  EXPECT_FALSE(seat.activeInHierarchy());

  EXPECT_EQ(t.obj("Stay").position(), Vec3(1, 2, 3));  // nothing to ride on: left alone
}

}  // namespace
}  // namespace eng
