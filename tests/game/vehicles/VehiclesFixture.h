#pragma once
// Small scenes for the vehicle tests, on the fixture data (tests/fixtures/vehicles): the animation
// controllers "Pivot" and "ChaseMusic", the clips "Siren" and "Chase", and the templates "Sparks"
// and "LightEffectGroup".
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/anim/Animator.h"
#include "tests/support/TestRuntime.h"

namespace vehiclestest {

using json = nlohmann::json;

inline std::filesystem::path fixtureDir() {
  return testsupport::sourceDir() / "tests" / "fixtures" / "vehicles";
}

inline json object(const std::string& name, json components = json::array(), json extra = json::object()) {
  json o = {{"name", name}, {"components", std::move(components)}};
  o.update(extra);
  return o;
}

// Something that moves into trigger volumes: a kinematic body with a small box.
inline json mover(const std::string& name, const std::string& tag, eng::Vec3 at, json more = json::array()) {
  json components = {{{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}},
                     {{"type", "BoxCollider"}, {"size", {0.5, 0.5, 0.5}}}};
  for (auto& c : more) components.push_back(c);
  return object(name, components, {{"tag", tag}, {"position", {at.x, at.y, at.z}}});
}

inline json triggerBox(float size) {
  return {{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {size, size, size}}};
}

inline json animated(const std::string& name, const std::string& controller, json extra = json::object()) {
  return object(name, {{{"type", "Animator"}, {"controller", controller}}}, extra);
}

struct Fixture : ::testing::Test {
  testsupport::TestRuntime t{{.dataDir = fixtureDir()}};

  // Places a body; the physics step of the next frame reports what it entered and left.
  void moveTo(const char* body, eng::Vec3 at) {
    t.obj(body).setPosition(at);
    t.frames(1);
  }
  bool shown(const char* path) { return t.obj(path).activeInHierarchy(); }
  std::string state(const char* path) { return t.get<eng::Animator>(path).currentState(); }
  // Frames until `seconds` of game time have passed since now.
  void gameTime(double seconds) {
    const double end = t->time().time() + seconds;
    for (int i = 0; i < 100000 && t->time().time() + 1e-9 < end; ++i) t.frames(1);
  }
};

}  // namespace vehiclestest
