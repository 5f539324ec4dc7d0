#pragma once
// Shared by the flow tests: the fixture data directory (a build list of small scenes) and a fresh
// runtime on it with the class-wide state of earlier tests forgotten.
#include <cstdlib>
#include <filesystem>

#include "game/ads/SaveSystem.h"
#include "tests/support/TestRuntime.h"

namespace flowtest {

inline std::filesystem::path fixtureDir() {
  return testsupport::sourceDir() / "tests" / "fixtures" / "flow";
}

inline testsupport::TestOptions options(int memoryMb = 4096) {
  game::SaveSystem::resetClassState();
  testsupport::TestOptions o;
  o.dataDir = fixtureDir();
  o.memoryMb = memoryMb;
  return o;
}

inline std::string activeScene(testsupport::TestRuntime& t) {
  eng::Scene* s = t->scenes().active();
  return s ? s->name() : std::string();
}

inline bool hasProblems(testsupport::TestRuntime& t) {
  for (const auto& line : t->log().lines())
    if (line.level != eng::LogLevel::Info) return true;
  return false;
}

}  // namespace flowtest
