// The level designer's check: routes, build indices, templates, states and parameters that the
// components name, on a broken fixture and on the shipped data.
#include <gtest/gtest.h>

#include <fstream>

#include "game/flow/LevelCheck.h"
#include "tests/game/flow/FlowFixture.h"

namespace {

// Runs game::levelCheck and game::unplacedClasses, which return their findings as lines of text,
// on whole data directories. A directory comes either from the source tree or is written into a
// temporary one by the test; a runtime is built on it and handed to the check. Findings are
// matched by substring, and the joined text is printed when an expectation fails. Since a
// substring search cannot notice extra findings, some tests also fix the number of findings or
// require that there are none.
std::filesystem::path dataDir(const char* sub) {
  return testsupport::sourceDir() / sub;
}

}  // namespace

TEST(LevelCheck, ReportsWhatNoRouteReachesAndNamesTheDataLacks) {
  testsupport::TestRuntime t({.dataDir = dataDir("tests/fixtures/world-broken")});
  const auto problems = game::levelCheck(t.rt());
  const char* expected[] = {
      "scene \"Lost\" is in the build list, but no route from \"Start\" reaches it",
      "Start.json: object \"Canvas/Go\", component Button (pilot) loads build index 3, which the build list lacks (3 scenes)",
      "Start.json: object \"Door\", component lvl2 loads the scene \"Nowhere\", which the build list lacks",
      "Start.json: object \"Shop\", component StoreSystem copies the template \"Lambargini\", which data/templates lacks",
      "Start.json: object \"Shop\", component StoreSystem copies the template \"FreeCar\", which data/templates lacks",
      "parts/Old/Forgotten.json: no scene includes this fragment",
      "Start.json: object \"Canvas/Brake\", component Button (CamBrake) sets the parameter \"Brake\" on Controls: controller "
      "\"Rig\" lacks it",
      "Start.json: object \"Delivery\", component NewMission (tiv 18) plays the state \"DialogMissionComp\" on Controls: "
      "controller \"Rig\" lacks it",
      "Start.json: object \"Canvas/Throw\", component Button (Mission3_Sport_True on \"Delivery\") sets the parameter \"Sport\" "
      "on Controls: controller \"Rig\" lacks it",
      "Start.json: object \"Delivery\", component NewMission copies the template \"ArrowCucadrich\", which data/templates lacks",
  };
  // The order of the findings does not matter, and a finding may carry more text than the expected
  // part.
  for (const char* e : expected) {
    bool found = false;
    for (const auto& p : problems) found |= p.find(e) != std::string::npos;
    EXPECT_TRUE(found) << "missing: " << e;
  }
  std::string all;
  for (const auto& p : problems) all += p + "\n";
  // Ten findings are spelled out above and the total is 13, so a new false finding fails here even
  // when all the expected ones are present. Adding a defect to the fixture means raising this
  // number.
  EXPECT_EQ(problems.size(), 13u) << all;  // the five templates, the rest once each
  EXPECT_EQ(all.find("Nested"), std::string::npos) << "a fragment included by a fragment is used";
  EXPECT_EQ(all.find("\"Other\""), std::string::npos) << "a scene reached through a trigger is no finding";
}

// Load errors from the log, level findings and unplaced classes go into one list, so a single
// emptiness check covers all three. Log lines below Error level do not count.
TEST(LevelCheck, TheShippedDataIsClean) {
  testsupport::TestRuntime t({.dataDir = dataDir("data")});
  std::vector<std::string> problems;
  for (const auto& line : t->log().lines())
    if (line.level == eng::LogLevel::Error) problems.push_back(line.text);
  for (auto& p : game::levelCheck(t.rt())) problems.push_back(p);
  for (auto& p : game::unplacedClasses(t.rt())) problems.push_back(p);
  std::string all;
  for (const auto& p : problems) all += p + "\n";
  EXPECT_TRUE(problems.empty()) << all;
}

TEST(LevelCheck, ARoutedSceneTheLoadingScreenDoesNotListIsReported) {
  const auto dir = testsupport::freshTempDir();
  std::filesystem::create_directories(dir / "scenes");
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before the runtime reads it.
  std::ofstream(dir / "build.json") << R"({"scenes": ["Loading", "City", "Startgame", "Pub"]})";
  std::ofstream(dir / "scenes" / "Loading.json") << R"({"objects": [
    {"name": "Router", "components": [{"type": "LoadMianqamic", "Button": "Button", "number": 1}]},
    {"name": "Button", "components": [{"type": "SceneLoader", "scenes": ["City", "Startgame"]}]}]})";
  // Each scene of the build list gets a file, even an empty one, so that the unlisted route stays
  // the only finding.
  for (const char* s : {"City", "Startgame", "Pub"}) std::ofstream(dir / "scenes" / (std::string(s) + ".json")) << R"({"objects": []})";
  testsupport::TestRuntime t({.dataDir = dir});
  const auto problems = game::levelCheck(t.rt());
  // Asserted rather than expected, because problems[0] is read next and must exist. The build list
  // holds "Pub", but the loader's own list stops at "City" and "Startgame", and that gap is what
  // gets reported.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("Loading.json: object \"Router\", component LoadMianqamic: route code 4 opens \"Pub\", "
                             "which its loading-screen loader does not list"),
            std::string::npos)
      << problems[0];
}

TEST(LevelCheck, AGameClassNoSceneUsesIsReported) {
  testsupport::TestRuntime t({.dataDir = dataDir("tests/fixtures/world-broken")});
  std::string all;
  for (const auto& p : game::unplacedClasses(t.rt())) all += p + "\n";
  EXPECT_NE(all.find("component class Timeing is registered by the game, but no scene of the build list uses it"),
            std::string::npos) << all;
  // The trailing space ends the class name, so a longer name that merely begins with "lvl2" would
  // not match.
  for (const char* placed : {"class lvl2 ", "class StoreSystem ", "class NewMission "})
    EXPECT_EQ(all.find(placed), std::string::npos) << placed << " is placed in the fixture";
  EXPECT_EQ(all.find("class Rigidbody "), std::string::npos) << "the runtime's own classes are no finding";
  EXPECT_EQ(all.find("class Button "), std::string::npos);
}

// The designer's check reads scenes and fragments as the game does: a file nested past the reader's
// limit is its one error, not a crash of the check's own walk.
TEST(LevelCheck, DeeplyNestedScenesAndFragmentsAreOneErrorEach) {
  const auto dir = testsupport::freshTempDir();
  std::string deep;
  // Each round opens an object and a children array, two JSON levels, so the text nests about
  // 200000 levels deep against a limit of 128. The second loop closes them in pairs.
  for (int i = 0; i < 100000; ++i) deep += R"({"name": "N", "include": "Deep", "children": [)";
  for (int i = 0; i < 100000; ++i) deep += "]}";
  std::filesystem::create_directories(dir / "scenes");
  std::filesystem::create_directories(dir / "parts");
  std::ofstream(dir / "build.json") << R"({"scenes": ["A", "B"]})";
  // Scene B is shallow itself and includes the fragment, so the reader of fragments meets the deep
  // text as well as the reader of scenes.
  std::ofstream(dir / "scenes" / "B.json") << R"({"objects": [{"name": "Door", "include": "Deep"}]})";
  std::ofstream(dir / "scenes" / "A.json") << R"({"objects": [)" << deep << "]}";
  std::ofstream(dir / "parts" / "Deep.json") << R"({"objects": [)" << deep << "]}";
  testsupport::TestRuntime t({.dataDir = dir});
  const auto problems = game::levelCheck(t.rt());
  std::string all;
  for (const auto& p : problems) all += p + "\n";
  EXPECT_NE(all.find("A.json: nested deeper than 128 levels"), std::string::npos) << all;
  EXPECT_NE(all.find("Deep.json: nested deeper than 128 levels"), std::string::npos) << all;
}

// What play reports when a scene starts (a part a ride's model lacks, a reference the data leaves
// unset) the check names first: each scene of the build list is started alone for its first frames.
TEST(LevelCheck, WhatAStartingSceneReportsIsAFinding) {
  const auto dir = testsupport::freshTempDir();
  std::filesystem::create_directories(dir / "scenes");
  std::ofstream(dir / "build.json") << R"({"scenes": ["A"]})";
  // The ride's model has "plattform" but nothing below it, and GameStart is given no fields. Both
  // gaps are valid data that show up only once the components start.
  std::ofstream(dir / "scenes" / "A.json") << R"({"objects": [
    {"name": "Ride", "components": [{"type": "RideFrisbee"}], "children": [{"name": "plattform"}]},
    {"name": "Opening", "components": [{"type": "GameStart"}]}
  ]})";
  testsupport::TestRuntime t({.dataDir = dir});
  // Loading alone must find nothing; otherwise the findings below could come from reading the
  // scene instead of starting it.
  EXPECT_TRUE(t->scenes().check().empty()) << "the scene itself loads";
  const auto problems = game::levelCheck(t.rt());
  std::string all;
  for (const auto& p : problems) all += p + "\n";
  EXPECT_NE(all.find("scene \"A\", when it starts: RideFrisbee on \"Ride\": the model has no \"plattform/staender/arm\" under "
                     "\"Ride\"; the ride stays still"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("scene \"A\", when it starts: Missing reference in scene \"A\", object \"Opening\", component GameStart"),
            std::string::npos)
      << all;
}
