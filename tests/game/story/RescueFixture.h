#pragma once
// Shared by the opening and rescue tests: the fixture data (tests/fixtures/story/rescue), a runtime on
// it with the class-wide ad state of earlier tests forgotten, and readers of the trace.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "game/ads/AdsMediator.h"
#include "game/ads/SaveSystem.h"
#include "tests/support/TestRuntime.h"

namespace rescuetest {

inline testsupport::TestOptions options() {
  game::AdsMediator::resetClassState();
  game::SaveSystem::resetClassState();
  testsupport::TestOptions o;
  o.dataDir = testsupport::sourceDir() / "tests" / "fixtures" / "story" / "rescue";
  return o;
}

// Game times at which `object` entered `state`.
inline std::vector<double> playedAt(testsupport::TestRuntime& t, const std::string& object, const std::string& state) {
  std::vector<double> out;
  for (const auto& e : t->trace().recorded())
    if (e["event"] == "animation state played" && e["object"] == object && e["state"] == state)
      out.push_back(e["time"].get<double>());
  return out;
}

inline int traced(testsupport::TestRuntime& t, const std::string& event, const std::string& object) {
  int n = 0;
  for (const auto& e : t->trace().recorded()) n += e["event"] == event && e.value("object", "") == object;
  return n;
}

inline std::string state(testsupport::TestRuntime& t, const std::string& path) {
  return t.get<eng::Animator>(path).currentState();
}

inline bool param(testsupport::TestRuntime& t, const std::string& path, const char* name) {
  return t.get<eng::Animator>(path).getBool(name);
}

}  // namespace rescuetest
