#pragma once
// The mission chain fixture (tests/fixtures/story, scene "Chain"): the errand volumes Step0..Step5,
// the pizza and one-off volumes Step17..Step21, the race (Start16, Checkpoint6..8, Finish15), a
// sport spot, and a body of every tag parked away from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ads/AdNetwork.h"
#include "engine/ui/MarkerHud.h"
#include "game/ads/AdsMediator.h"
#include "game/ads/SaveSystem.h"
#include "game/economy/Point.h"
#include "game/story/NewMission.h"
#include "tests/support/TestRuntime.h"

namespace chaintest {

inline std::filesystem::path fixtureDir() {
  return testsupport::sourceDir() / "tests" / "fixtures" / "story";
}

class ChainTest : public ::testing::Test {
 protected:
  std::unique_ptr<testsupport::TestRuntime> t;

  // A fresh run of the game on the Chain scene with `saved` in the store, after its first frame.
  void open(const std::map<std::string, std::string>& saved = {}) {
    game::AdsMediator::resetClassState();
    game::SaveSystem::resetClassState();
    game::Point::resetClassState();
    game::NewMission::resetClassState();
    t.reset();
    testsupport::TestOptions o;
    o.dataDir = fixtureDir();
    t = std::make_unique<testsupport::TestRuntime>(o);
    for (const auto& [key, value] : saved) (*t)->store().setString(key, value);
    ASSERT_TRUE((*t)->scenes().loadNow("Chain"));
    t->frames(1);
  }

  eng::SceneObject& obj(const std::string& path) { return t->obj(path); }
  game::NewMission& mission(const std::string& path) { return t->get<game::NewMission>(path); }
  // A reflected field of the chain instance on `path`, private ones included.
  nlohmann::json field(const std::string& path, const char* name) {
    return t->rt().registry().find<game::NewMission>()->findField(name)->write(mission(path));
  }
  std::size_t mark() const { return (*t)->trace().recorded().size(); }

  // Puts `body` inside `volume`; the physics step after the move reports the entry.
  void enter(const std::string& body, const std::string& volume) {
    obj(body).setPosition(obj(volume).position());
    t->frames(3);
  }
  void leave(const std::string& body) {
    obj(body).setPosition({obj(body).position().x, 0, -100});
    t->frames(3);
  }

  // What a player sees and hears since `from`, one short line per trace event.
  std::vector<std::string> effects(std::size_t from) const {
    std::vector<std::string> out;
    const auto& rec = (*t)->trace().recorded();
    for (std::size_t i = from; i < rec.size(); ++i) {
      const auto& e = rec[i];
      const std::string ev = e["event"];
      auto o = [&] { return e.value("object", std::string()); };
      if (ev == "object shown") out.push_back("shown " + o());
      else if (ev == "object hidden") out.push_back("hidden " + o());
      else if (ev == "object destroyed") out.push_back("destroyed " + o());
      else if (ev == "marker shown") out.push_back("marker+ " + std::to_string(e["index"].get<int>()));
      else if (ev == "marker hidden") out.push_back("marker- " + std::to_string(e["index"].get<int>()));
      else if (ev == "animation state played") out.push_back("play " + o() + " " + e["state"].get<std::string>());
      else if (ev == "animation parameter set")
        out.push_back("param " + o() + " " + e["name"].get<std::string>() + "=" + e["value"].dump());
      else if (ev == "audio played") out.push_back("sound " + o());
      else if (ev == "particles played") out.push_back("particles " + o());
      else if (ev == "store written") out.push_back("store " + e["key"].get<std::string>() + "=" + e["value"].dump());
      else if (ev == "ad requested" && e["op"] == "is_loaded" && e["type"] == eng::ad::kInterstitial) out.push_back("ad");
    }
    return out;
  }

  int count(const std::vector<std::string>& list, const std::string& line) const {
    return int(std::count(list.begin(), list.end(), line));
  }

  std::vector<int> shownMarkers() {
    std::vector<int> out;
    const auto& hud = t->get<eng::MarkerHud>("Hud");
    for (int i = 0; i < hud.count(); ++i)
      if (!hud.isHidden(i)) out.push_back(i);
    return out;
  }
};

}  // namespace chaintest
