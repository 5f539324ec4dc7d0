// The loading scene's router: saved route code (or its own default) to the scene opened.
#include <gtest/gtest.h>

#include <optional>

#include "game/flow/LoadMianqamic.h"
#include "tests/game/flow/FlowFixture.h"

using nlohmann::json;
using testsupport::TestRuntime;

namespace {

// The router reaches its loader through the object named in its Button field. "Screen" starts
// inactive, so finding it active shows that a load has begun. The object order matters, because a
// test below picks the loader's object by index.
json loadingScene(int number, json listed = {"City", "Startgame", "Pub"}) {
  return {{"objects",
           {{{"name", "Router"}, {"components", {{{"type", "LoadMianqamic"}, {"Button", "Button"}, {"number", number}}}}},
            {{"name", "Button"},
             {"components", {{{"type", "SceneLoader"}, {"scenes", listed}, {"loadingScreen", "Screen"}}}}},
            {{"name", "Screen"}, {"active", false}}}}};
}

struct RouteCase {
  // Empty means the key is never written, which is not the same as a stored 0: the first lets the
  // router's own number decide, the second opens nothing.
  std::optional<int> stored;
  int number;
  const char* opened;  // "" when the loading scene stays
};

class RouterTable : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouterTable, OpensTheSceneOfTheRouteCode) {
  const RouteCase c = GetParam();
  TestRuntime t(flowtest::options());
  // Stored before the load, because the router reads the code when its scene starts.
  if (c.stored) t->store().setInt("StartSave", *c.stored);
  t.load(loadingScene(c.number), "Loading");
  // Enough frames for a routed load to finish; one frame is too few, as the loading-screen test
  // below shows.
  t.frames(4);

  const std::string expected = *c.opened ? c.opened : "Loading";
  EXPECT_EQ(flowtest::activeScene(t), expected);
  if (!*c.opened) {
    // Silently: no loading screen, no log line.
    EXPECT_FALSE(t.obj("Screen").activeSelf());
    EXPECT_FALSE(flowtest::hasProblems(t));
  }
  // Reading the code never writes it.
  EXPECT_EQ(t->store().hasKey("StartSave"), c.stored.has_value());
}

// Code 1 opens City, 2 and 3 open Startgame, and 4 opens Pub. The rows with 0, 5 and -1 carry the
// default 1 on purpose: if an unknown stored code fell back to the default, City would open and
// the test would fail.
INSTANTIATE_TEST_SUITE_P(Codes, RouterTable,
                         ::testing::Values(RouteCase{std::nullopt, 3, "Startgame"},  // absent: the default
                                           RouteCase{std::nullopt, 0, ""},
                                           RouteCase{3, 1, "Startgame"},  // a saved code wins over the default
                                           RouteCase{0, 1, ""},
                                           RouteCase{5, 1, ""},
                                           RouteCase{-1, 1, ""},
                                           RouteCase{1, 3, "City"},
                                           RouteCase{2, 3, "Startgame"},
                                           RouteCase{4, 3, "Pub"}));

TEST(Router, ShowsTheLoadingScreenWhileTheRoutedSceneLoads) {
  TestRuntime t(flowtest::options());
  t->store().setInt("StartSave", 4);
  t.load(loadingScene(3), "Loading");
  t.frames(1);
  // After one frame the load is under way: the screen is up but the old scene is still the active
  // one. Two more frames complete the switch.
  EXPECT_TRUE(t.obj("Screen").activeSelf());
  EXPECT_EQ(flowtest::activeScene(t), "Loading");
  t.frames(2);
  EXPECT_EQ(flowtest::activeScene(t), "Pub");
}

TEST(Router, WithoutItsLoaderTheMissingReferenceIsReported) {
  TestRuntime t(flowtest::options());
  t->store().setInt("StartSave", 1);
  json scene = loadingScene(3);
  // Index 1 is "Button". The object stays, so the router's reference still has a target, but there
  // is no SceneLoader on it.
  scene["objects"][1]["components"] = json::array();
  t.load(scene, "Loading");
  t.frames(3);
  EXPECT_EQ(flowtest::activeScene(t), "Loading");
  EXPECT_TRUE(t->log().contains("LoadMianqamic"));
}

TEST(Router, ARoutedSceneTheLoaderDoesNotListIsOneErrorAndTheLoadingScreenStays) {
  TestRuntime t(flowtest::options());
  t->store().setInt("StartSave", 4);
  // Code 4 asks for Pub, which this list leaves out.
  t.load(loadingScene(3, {"City", "Startgame"}), "Loading");
  t.frames(4);
  EXPECT_EQ(flowtest::activeScene(t), "Loading");
  EXPECT_FALSE(t.obj("Screen").activeSelf());
  // Exactly one line after four frames, so the error is not repeated on each frame.
  EXPECT_EQ(t->log().count("route code 4 opens \"Pub\", which the loading-screen loader on \"Button\" does not list"), 1u);
}

}  // namespace
