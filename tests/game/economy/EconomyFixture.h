#pragma once
// The shop fixture (tests/fixtures/economy): four coin points, a body of each tag, the store with
// its controls, and the three car templates.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ui/Controls.h"
#include "game/economy/Point.h"
#include "game/economy/StoreSystem.h"
#include "tests/support/TestRuntime.h"

namespace economytest {

inline std::filesystem::path fixtureDir() {
  return testsupport::sourceDir() / "tests" / "fixtures" / "economy";
}

inline testsupport::TestOptions options(std::filesystem::path saveDir = {}) {
  testsupport::TestOptions o;
  o.dataDir = fixtureDir();
  o.saveDir = std::move(saveDir);
  return o;
}

// Every test is a fresh run of the game: nothing class-wide survives from the previous one.
class EconomyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game::Point::resetClassState();
    game::StoreSystem::currentXP.clear();
  }
};

inline void openShop(testsupport::TestRuntime& t) {
  ASSERT_TRUE(t->scenes().loadNow("Shop"));
  t.frames(1);
}

// Puts `body` inside `volume`; the physics step after the move reports the entry.
inline void moveInto(testsupport::TestRuntime& t, const std::string& body, const std::string& volume) {
  t.obj(body).setPosition(t.obj(volume).position());
  t.frames(3);
}

inline void moveAway(testsupport::TestRuntime& t, const std::string& body) {
  t.obj(body).setPosition({0, 0, -200});
  t.frames(3);
}

inline bool press(testsupport::TestRuntime& t, const std::string& control) {
  return t.get<eng::Button>(control).press();
}

// "event object" for the trace events since `from`, of the kinds a coin point causes.
inline std::vector<std::string> pointEvents(testsupport::TestRuntime& t, std::size_t from) {
  std::vector<std::string> out;
  const auto& rec = t->trace().recorded();
  for (std::size_t i = from; i < rec.size(); ++i) {
    const std::string ev = rec[i]["event"].get<std::string>();
    if (ev == "audio played" || ev == "object shown" || ev == "object hidden")
      out.push_back(ev + " " + rec[i]["object"].get<std::string>());
  }
  return out;
}

inline int playCount(testsupport::TestRuntime& t, const std::string& object) {
  int n = 0;
  for (const auto& e : t->trace().recorded())
    if (e["event"] == "audio played" && e["object"] == object) ++n;
  return n;
}

}  // namespace economytest
