#pragma once
// Shared by the home-coming, home interior and side-character tests: the fixture data directory,
// a fresh runtime on it with earlier tests' class-wide state forgotten, and readers of the trace
// and of private script state.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/ads/AdsMediator.h"
#include "game/ads/SaveSystem.h"
#include "tests/support/TestRuntime.h"

namespace hometest {

inline std::filesystem::path fixtureDir() {
  return testsupport::sourceDir() / "tests" / "fixtures" / "story" / "home";
}

inline testsupport::TestOptions options() {
  game::AdsMediator::resetClassState();
  game::SaveSystem::resetClassState();
  testsupport::TestOptions o;
  o.dataDir = fixtureDir();
  return o;
}

// A reflected field of a component, private ones included.
template <class V>
V field(const eng::Component& c, const char* name) {
  return c.classInfo().findField(name)->write(c).template get<V>();
}

// Places an object; physics reports what it entered or left at the next step, which two frames of
// 1/60 s always contain.
inline void moveTo(testsupport::TestRuntime& t, const char* path, eng::Vec3 p) {
  t.obj(path).setPosition(p);
  t.frames(2);
}

// What a viewer would notice, as short lines, from trace entry `from` on: objects shown and hidden,
// animation states played, markers, time scale changes and ad requests.
inline std::vector<std::string> seen(testsupport::TestRuntime& t, std::size_t from) {
  std::vector<std::string> out;
  const auto& rec = t->trace().recorded();
  for (std::size_t i = from; i < rec.size(); ++i) {
    const auto& e = rec[i];
    const std::string ev = e["event"];
    auto obj = [&] { return e.value("object", std::string()); };
    if (ev == "object shown" || ev == "object hidden") out.push_back(ev.substr(7) + " " + obj());
    else if (ev == "animation state played") out.push_back("played " + obj() + " " + e["state"].get<std::string>());
    else if (ev == "marker shown" || ev == "marker hidden")
      out.push_back(ev + " " + std::to_string(e["index"].get<int>()));
    else if (ev == "time scale changed") out.push_back("time scale " + std::to_string(e["value"].get<float>()));
    else if (ev == "ad requested" && e.value("op", "") == "show" && e.value("style", 0) == 1)
      out.push_back("interstitial asked");
  }
  return out;
}

inline std::size_t mark(testsupport::TestRuntime& t) { return t->trace().recorded().size(); }

}  // namespace hometest
