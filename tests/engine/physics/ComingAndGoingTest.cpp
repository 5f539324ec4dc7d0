// Bodies go on falling and landing while colliders and bodies come and go around them: the step
// keeps its own list of what moves as the world's entries are added and removed (a removal puts the
// last entry in the removed one's place).
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "tests/support/TestRuntime.h"

using namespace eng;
using nlohmann::json;
using testsupport::TestRuntime;

namespace {

json box(const std::string& name, Vec3 at, bool body, Vec3 size = Vec3(1.0f)) {
  json components = {{{"type", "BoxCollider"}, {"size", {size.x, size.y, size.z}}}};
  if (body) components.push_back({{"type", "Rigidbody"}});
  return {{"name", name}, {"position", {at.x, at.y, at.z}}, {"components", components}};
}

TEST(ComingAndGoingTest, BodiesLandOnTheFloorWhileCollidersAndBodiesComeAndGo) {
  TestRuntime t{{.withGame = false}};
  json objects = {box("Floor", {0, 0, 0}, false, {40, 1, 40})};
  for (int i = 0; i < 6; ++i) {
    objects.push_back(box("Post " + std::to_string(i), {-15.0f + i, 2, 15}, false));
    objects.push_back(box("Body " + std::to_string(i), {-10.0f + 4 * i, 3.0f + i, 0}, true));
  }
  t.load({{"objects", objects}});
  t.frames(10, 0.02);
  // Gone from the middle and from the end of the world's entries, bodies and static ones alike.
  for (const char* gone : {"Post 5", "Body 5", "Post 0", "Body 1"}) t->destroy(t.obj(gone));
  t.frames(1, 0.02);
  SceneObject& late = t->createObject("Late Body");
  late.setPosition({10, 6, 6});
  late.addComponent<BoxCollider>();
  late.addComponent<Rigidbody>();
  SceneObject& step = t->createObject("Step");
  step.setPosition({-10, 1, -6});
  step.addComponent<BoxCollider>().size = Vec3(4, 1, 4);
  SceneObject& onStep = t->createObject("On The Step");
  onStep.setPosition({-10, 5, -6});
  onStep.addComponent<BoxCollider>();
  onStep.addComponent<Rigidbody>();
  t.frames(150, 0.02);

  struct Case {
    const char* name;
    float restingY;  // the floor's top at 0.5, the step's at 1.5; the boxes are 1 m
  } cases[] = {{"Body 0", 1.0f}, {"Body 2", 1.0f}, {"Body 3", 1.0f}, {"Body 4", 1.0f},
               {"Late Body", 1.0f}, {"On The Step", 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(t.obj(c.name).position().y, c.restingY, 0.05f);
    EXPECT_NEAR(glm::length(t.obj(c.name).getComponent<Rigidbody>()->velocity()), 0.0f, 0.05f);
  }
}

}  // namespace
