// Live reload: the open scene is built again from its files, fragments included, keeping the save
// and where the player stands; a file broken by the edit leaves the running scene as it was.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/SceneObject.h"
#include "engine/scene/SceneReload.h"
#include "engine/store/SettingsStore.h"
#include "tests/support/TestRuntime.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TestRuntime;

// Creates missing parent folders first, so a nested path such as parts/Level/Yard.json works in an
// empty folder. Truncating means a second write replaces the old text whole.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

const char* kScene = R"({"objects": [
  {"name": "Hero", "tag": "Player", "position": [0, 0, 0]},
  {"name": "Yard", "include": "Level/Yard"}
]})";

// Starts each test from a loaded Level with Hero from the scene file and Bench from the included
// fragment, then changes state that the files know nothing about.
class SceneReload : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = testsupport::freshTempDir("reload");
    write(data_ / "build.json", R"({"scenes": ["Level"]})");
    write(data_ / "scenes/Level.json", kScene);
    write(data_ / "parts/Level/Yard.json", R"({"objects": [{"name": "Bench"}]})");
    testsupport::TestOptions o;
    o.dataDir = data_;
    o.withGame = false;
    game_ = std::make_unique<TestRuntime>(o);
    ASSERT_TRUE(rt().scenes().loadNow("Level"));
    rt().store().setInt("coins", 7);
    // The file puts Hero at 0, 0, 0, so finding 5, 0, 3 after a reload shows that the position was
    // carried over and not read again.
    rt().findPath("Hero")->setPosition({5, 0, 3});
  }
  eng::Runtime& rt() { return game_->rt(); }

  fs::path data_;
  std::unique_ptr<TestRuntime> game_;
};

TEST_F(SceneReload, AFragmentsNewObjectAppearsWhileTheSaveAndThePlayerStay) {
  write(data_ / "parts/Level/Yard.json", R"({"objects": [{"name": "Bench"}, {"name": "Swing"}]})");
  // An empty result means success. "Player" is Hero's tag in the scene file.
  EXPECT_EQ(eng::reloadScenes(rt(), {"Player"}), "");
  ASSERT_NE(rt().findPath("Yard/Swing"), nullptr);
  EXPECT_NE(rt().findPath("Yard/Bench"), nullptr);
  EXPECT_EQ(rt().store().getInt("coins", 0), 7);
  const eng::Vec3 p = rt().findPath("Hero")->position();
  EXPECT_EQ(p, eng::Vec3(5, 0, 3));
  // Looks again after two frames, so an object that exists just after the reload and is then
  // dropped does not pass.
  game_->frames(2);
  EXPECT_NE(rt().findPath("Yard/Swing"), nullptr);
}

TEST_F(SceneReload, ABrokenEditLeavesTheRunningSceneAndSaysWhy) {
  struct Case {
    const char* what;
    fs::path file;
    std::string text;
    std::string named;  // what the message must name
  };
  const Case cases[] = {
      {"a scene file cut short", "scenes/Level.json", R"({"objects": [{"name": "Hero")", "Level.json"},
      {"a fragment cut short", "parts/Level/Yard.json", R"({"objects": [)", "Yard.json"},
      {"a fragment with an unknown component", "parts/Level/Yard.json",
       R"({"objects": [{"name": "Swing", "components": [{"type": "NoSuchThing"}]}]})", "NoSuchThing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write(data_ / c.file, c.text);
    const std::string why = eng::reloadScenes(rt(), {"Player"});
    EXPECT_NE(why.find(c.named), std::string::npos) << why;
    EXPECT_EQ(rt().activeScene()->name(), "Level");
    EXPECT_NE(rt().findPath("Yard/Bench"), nullptr);
    // In the last case Swing stands in the refused fragment itself, so its absence shows that no
    // part of that file was applied.
    EXPECT_EQ(rt().findPath("Yard/Swing"), nullptr);
    EXPECT_EQ(rt().findPath("Hero")->position(), eng::Vec3(5, 0, 3));
    // Mended, it loads again.
    write(data_ / "scenes/Level.json", kScene);
    // Writes both files whichever one the case broke, so the next case starts from a good scene.
    // The empty result also shows that a failed reload does not block a later one.
    write(data_ / "parts/Level/Yard.json", R"({"objects": [{"name": "Bench"}]})");
    EXPECT_EQ(eng::reloadScenes(rt(), {"Player"}), "");
  }
}

}  // namespace
