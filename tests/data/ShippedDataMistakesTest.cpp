// Mistakes made in the shipped data that load cleanly and that play meets only later (in a step that
// falls due minutes after a scene starts, on an object the story shows, in a template when it is
// copied): the check names each, with the very line play would log, before anyone plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "game/flow/LevelCheck.h"
#include "tests/support/TestRuntime.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json readJson(const fs::path& file) { return json::parse(std::ifstream(file)); }
void writeJson(const fs::path& file, const json& j) { std::ofstream(file) << j.dump(1); }

// The first object named `name` below `objects`, depth first.
json* objectNamed(json& objects, const std::string& name) {
  for (json& o : objects) {
    if (o.value("name", "") == name) return &o;
    if (o.contains("children"))
      if (json* found = objectNamed(o["children"], name)) return found;
  }
  return nullptr;
}

// A change that leaves a field of a fragment's object's component unset.
std::function<void(const fs::path&)> unset(std::string part, std::string object, std::string type, std::string field) {
  return [=](const fs::path& data) {
    json j = readJson(data / part);
    json* o = objectNamed(j["objects"], object);
    ASSERT_NE(o, nullptr) << object;
    for (json& c : (*o)["components"])
      if (c.value("type", "") == type) c.erase(field);
    writeJson(data / part, j);
  };
}

}  // namespace

TEST(ShippedDataMistakes, TheCheckNamesWhatPlayMeetsLater) {
  struct Case {
    const char* what;
    const char* scene;  // the build list is cut to it, so each case starts one scene
    std::function<void(const fs::path&)> change;
    const char* finding;
  };
  const Case cases[] = {
      {"a street lamp without its light, used when night falls 130 s in", "City",
       unset("parts/City/DayNight.json", "Street Lamp 1", "LightNightTimer1", "Light1"),
       "scene \"City\", as its delayed steps fall due: Missing reference in scene \"City\", object \"Ambience/Day "
       "Night/Street Lamp 1\", component LightNightTimer1, callback func5"},
      {"the home-coming's hidden camera without its markers, used when the story shows it", "Startgame",
       unset("parts/Startgame/HomeComing.json", "Cut Camera", "HudController", "manager"),
       "scene \"Startgame\", with its hidden objects shown: Missing reference in scene \"Startgame\", object \"Story/Home "
       "Coming/Cut Camera\", component HudController, callback start"},
      {"a ride's template without its model", "Menu",
       [](const fs::path& data) {
         json ride = readJson(data / "templates/Frisbee.json");
         ride.erase("include");
         writeJson(data / "templates/Frisbee.json", ride);
       },
       "template \"Frisbee\", copied, when it starts: RideFrisbee on \"Frisbee(Clone)\": the model has no "
       "\"plattform/staender/arm\" under \"Frisbee(Clone)\"; the ride stays still"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path data = testsupport::freshTempDir() / "data";
    fs::copy(testsupport::sourceDir() / "data", data, fs::copy_options::recursive);
    writeJson(data / "build.json", {{"scenes", {c.scene}}});
    c.change(data);
    testsupport::TestRuntime t({.dataDir = data});
    EXPECT_TRUE(t->scenes().check().empty()) << "the data loads";
    std::string all;
    for (const auto& p : game::levelCheck(t.rt())) all += p + "\n";
    EXPECT_NE(all.find(c.finding), std::string::npos) << all;
  }
}
