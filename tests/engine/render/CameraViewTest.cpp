// Which camera the picture is drawn with, and what it sees, read through the scenarios' "inView".
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/runner/ScenarioRunner.h"
#include "tests/support/TestRuntime.h"

using namespace eng;
using nlohmann::json;
using testsupport::TestRuntime;

namespace {

// The main camera at the origin looks along +z, 100 m far, layer 3 drawn to 40 m; a shot's camera
// 50 m up the axis looks back at it.
const json kScene = json::parse(R"({"objects": [
  {"name": "Main", "tag": "MainCamera", "components": [
    {"type": "Camera", "farClipPlane": 100, "layerCullDistances": [0, 0, 0, 40]}]},
  {"name": "Shot", "active": false, "position": [0, 0, 50], "rotation": [0, 180, 0],
   "components": [{"type": "Camera"}]},
  {"name": "Ahead", "position": [0, 0, 10]},
  {"name": "Behind", "position": [0, 0, -10]},
  {"name": "Left", "position": [-30, 0, 10]},
  {"name": "High", "position": [0, 30, 10]},
  {"name": "Wide", "position": [-9, 0, 10]},
  {"name": "Far", "position": [0, 0, 150]},
  {"name": "Small", "layer": 3, "position": [0, 0, 60]},
  {"name": "Hidden", "active": false, "position": [0, 0, 10]}
]})");

struct CameraView : ::testing::Test {
  TestRuntime t{{.withGame = false}};
  std::unique_ptr<ScenarioRunner> runner;
  void SetUp() override {
    t.load(kScene);
    t.frames(1);
    runner = std::make_unique<ScenarioRunner>(t.rt(), 1.0 / 60.0);
  }
  std::string inView(const std::string& expect) { return runner->runStep(json{{"expect", json::parse(expect)}}, 1); }
  void expectCases(const std::vector<std::pair<const char*, const char*>>& cases) {
    for (const auto& [expect, failure] : cases) {
      const std::string got = inView(expect);
      if (std::string(failure).empty()) EXPECT_EQ(got, "") << expect;
      else EXPECT_NE(got.find(failure), std::string::npos) << expect << "\n  got: " << got;
    }
  }
};

TEST_F(CameraView, ThePlacesAnObjectCanBeOutOfView) {
  expectCases({
      {R"({"inView": "Ahead"})", ""},
      {R"({"inView": "Behind"})", "\"Behind\" is not in view of \"Main\": behind the camera"},
      {R"({"inView": "Left"})", "left of the view"},
      {R"({"inView": "High"})", "above the view"},
      {R"({"inView": "Far"})", "150.0 m away, beyond the camera's 100.0 m"},
      {R"({"inView": "Small"})", "60.0 m away, beyond the camera's 40.0 m"},
      {R"({"inView": "Hidden"})", "\"Hidden\" is hidden"},
      {R"({"inView": "Nope"})", "no object at \"Nope\""},
      // A wide picture sees further to the side than an upright one.
      {R"({"inView": "Wide"})", ""},
      {R"({"inView": "Wide", "size": [720, 1280]})", "left of the view"},
      {R"({"inView": "Wide", "size": [0, 720]})", "\"size\" must be [width, height]"},
  });
}

TEST_F(CameraView, AShotsCameraCoversTheMainOneUnlessTheMainOneIsDeeper) {
  EXPECT_EQ(&Camera::active(t.rt())->object(), &t.obj("Main"));
  t.obj("Shot").setActive(true);
  EXPECT_EQ(&Camera::active(t.rt())->object(), &t.obj("Shot"));
  expectCases({{R"({"inView": "Ahead"})", ""}, {R"({"inView": "Far"})", "behind the camera"}});

  t.get<Camera>("Main").setDepth(1);
  EXPECT_EQ(&Camera::active(t.rt())->object(), &t.obj("Main"));

  // A camera switched off draws nothing, whatever its tag or depth (the menu's intro switches the
  // main camera off while its own flies).
  t.get<Camera>("Main").setEnabled(false);
  EXPECT_EQ(&Camera::active(t.rt())->object(), &t.obj("Shot"));
  t.obj("Shot").setActive(false);
  EXPECT_EQ(Camera::active(t.rt()), nullptr);
  expectCases({{R"({"inView": "Ahead"})", "no camera is on"}});
}

}  // namespace
