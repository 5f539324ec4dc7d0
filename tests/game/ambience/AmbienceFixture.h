#pragma once
// The ambience fixture (tests/fixtures/ambience): day, night and paint materials, three songs and
// the "LightEffectGroup" template.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/TestRuntime.h"

namespace ambiencetest {

using json = nlohmann::json;

inline std::filesystem::path fixtureDir() {
  return testsupport::sourceDir() / "tests" / "fixtures" / "ambience";
}

struct World {
  testsupport::TestRuntime t{{.dataDir = fixtureDir()}};

  // How many objects of the loaded scenes carry exactly this name, active or not.
  int count(const std::string& name) {
    int n = 0;
    for (auto* o : t->allObjects())
      if (o->name() == name && !o->destroyPending()) ++n;
    return n;
  }
  eng::Component& component(const std::string& path, const std::string& className) {
    for (auto* c : t.obj(path).components())
      if (c->classInfo().name == className) return *c;
    throw std::runtime_error("no " + className + " on " + path);
  }
  json field(const std::string& path, const std::string& className, const char* name) {
    auto& c = component(path, className);
    return c.classInfo().findField(name)->write(c);
  }
  bool call(const std::string& path, const std::string& className, const char* op, const eng::OpArg& arg = {}) {
    return t->call(component(path, className), op, arg);
  }
};

}  // namespace ambiencetest
