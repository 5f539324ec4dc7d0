/*
 * Feeds controller descriptions to the scene loader and compares the error texts that come back
 * or, for a good controller, the state of the Animator that was made. A helper puts one controller
 * into the in-memory asset data and loads a scene with one object that refers to it by name. The
 * last test takes the longer way: it writes a data directory to disk, starts a runtime on it and
 * runs the check that reports mistakes without loading a scene. Runtimes are built fresh for each
 * test and table row, so no controller carries over.
 */
#include "engine/anim/AnimatorController.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "tests/support/TestRuntime.h"

namespace {

using nlohmann::json;

testsupport::TestOptions engineOnly() {
  testsupport::TestOptions o;
  o.withGame = false;
  return o;
}

// Loads a scene whose one animator uses `controller`; returns the load errors.
std::vector<std::string> loadWith(testsupport::TestRuntime& t, const json& controller) {
  // Comes before the load because the scene refers to "Lift" by name, and the controller behind
  // that name is examined while the scene loads.
  t->assets().setData({{"controllers", {{"Lift", controller}}}});
  std::vector<std::string> errors;
  // "lift.json" is only a label here, since the scene itself is passed as JSON. The errors begin
  // with it, which lets the tests check that the source is named.
  t->scenes().loadFromJson("Test",
                           {{"objects", {{{"name", "Cab"}, {"components", {{{"type", "Animator"}, {"controller", "Lift"}}}}}}}},
                           false, &errors, "lift.json");
  return errors;
}

TEST(AnimatorController, MistakesAreLoadErrorsNamingTheFileControllerAndState) {
  const json up = {{"length", 1.0}};
  struct Case {
    const char* what;
    json controller;
    const char* message;  // after "lift.json: object "Cab", component Animator, field "controller": "
  };
  // Nested braces decide the JSON shape: nlohmann::json makes an object of a list whose elements
  // are all pairs starting with a string, and an array of other lists. So {{0, 1}} under "keys" is
  // [[0,1]], one key at time 0 with the value 1, and the extra braces around a condition make
  // "when" an array holding one object.
  const std::vector<Case> cases{
      {"unknown next", {{"states", {{"Up", {{"next", "Gone"}}}}}}, "controller \"Lift\", state \"Up\": next state \"Gone\" is not a state"},
      {"unknown default", {{"default", "Nowhere"}, {"states", {{"Up", up}}}}, "controller \"Lift\": default state \"Nowhere\" is not a state"},
      {"transition to nowhere",
       {{"states", {{"Up", {{"transitions", {{{"to", "Down"}, {"exitTime", 1}}}}}}}}},
       "controller \"Lift\", state \"Up\": transition to \"Down\": no such state"},
      {"condition on an unknown parameter",
       {{"states", {{"Up", {{"transitions", {{{"to", "Up"}, {"when", {{{"param", "Go"}, {"is", true}}}}}}}}}}}},
       "controller \"Lift\", state \"Up\": transition to \"Up\": condition on \"Go\": no such parameter"},
      {"bool tested as a float",
       {{"parameters", {{"Go", "bool"}}},
        {"states", {{"Up", {{"transitions", {{{"to", "Up"}, {"when", {{{"param", "Go"}, {"greater", 1}}}}}}}}}}}},
       "condition on bool \"Go\": needs \"is\": true or false"},
      {"transition with nothing to wait for",
       {{"states", {{"Up", {{"transitions", {{{"to", "Up"}}}}}}}}},
       "controller \"Lift\", state \"Up\": transition to \"Up\": needs conditions or an exit time"},
      {"any-state transition without conditions",
       {{"states", {{"Up", up}}}, {"any", {{{"to", "Up"}}}}},
       "controller \"Lift\": any-state transition to \"Up\": needs conditions"},
      {"unknown parameter type", {{"parameters", {{"P", "vector"}}}}, "controller \"Lift\": parameter \"P\": unknown type \"vector\""},
      {"unknown state key", {{"states", {{"Up", {{"lenght", 1}}}}}}, "controller \"Lift\", state \"Up\": unknown key \"lenght\""},
      {"negative length", {{"states", {{"Up", {{"length", -1}}}}}}, "state \"Up\": \"length\" must be a number of seconds"},
      {"unknown property",
       {{"states", {{"Up", {{"curves", {{{"property", "colour"}, {"keys", {{0, 1}}}}}}}}}}},
       "state \"Up\": curve of colour: unknown property \"colour\""},
      {"keys out of order",
       {{"states", {{"Up", {{"curves", {{{"property", "position"}, {"keys", {{1, {0, 0, 0}}, {0.5, {0, 1, 0}}}}}}}}}}}},
       "curve of position: key times must not decrease"},
      {"key of the wrong shape",
       {{"states", {{"Up", {{"curves", {{{"property", "position"}, {"keys", {{0, 1}}}}}}}}}}},
       "curve of position: key [0,1] must be [time, [x, y, z]]"},
      {"unknown component class",
       {{"states", {{"Up", {{"curves", {{{"component", "Lamp"}, {"field", "intensity"}, {"keys", {{0, 1}}}}}}}}}}},
       "state \"Up\": curve of Lamp.intensity: no component class \"Lamp\""},
      {"unknown field",
       {{"states", {{"Up", {{"curves", {{{"component", "Light"}, {"field", "brightness"}, {"keys", {{0, 1}}}}}}}}}}},
       "curve of Light.brightness: Light has no field \"brightness\""},
      {"field that holds no numbers",
       {{"states", {{"Up", {{"curves", {{{"component", "Text"}, {"field", "text"}, {"keys", {{0, 1}}}}}}}}}}},
       "curve of Text.text: field \"text\" is a string, not numbers"},
      {"colour without its channel",
       {{"states", {{"Up", {{"curves", {{{"component", "Image"}, {"field", "color"}, {"keys", {{0, 1}}}}}}}}}}},
       "field \"color\" needs a channel: one of \"rgba\""},
      {"root motion of a child",
       {{"states", {{"Up", {{"curves", {{{"path", "Rope"}, {"property", "rootPosition"}, {"keys", {{0, {0, 0, 0}}}}}}}}}}}},
       "curve of rootPosition: root motion moves the animator's own object"},
  };
  for (const auto& c : cases) {
    testsupport::TestRuntime t(engineOnly());
    const auto errors = loadWith(t, c.controller);
    // ASSERT rather than EXPECT, since front() on an empty vector is undefined. It returns from
    // the whole test, so the rows after a failing one are not run.
    ASSERT_FALSE(errors.empty()) << c.what;
    EXPECT_NE(errors.front().find("lift.json: object \"Cab\", component Animator, field \"controller\": "), std::string::npos)
        << c.what << ": " << errors.front();
    // Matched as a substring, so a row may give just the part that matters, as the bool row does
    // by leaving out the state and the transition.
    EXPECT_NE(errors.front().find(c.message), std::string::npos) << c.what << ": " << errors.front();
    // One mistake rejects the scene as a whole: even the object carrying the animator must not
    // exist afterwards.
    EXPECT_EQ(t->findPath("Cab"), nullptr) << c.what << ": the scene must not load";
  }
}

// The counterpart of the mistakes above. It declares parameters both as a bare type name and as an
// object with a default, tests a trigger without a comparison, and has an any-state transition
// with a condition.
TEST(AnimatorController, AWellFormedControllerLoads) {
  testsupport::TestRuntime t(engineOnly());
  const auto errors = loadWith(
      t, {{"default", "Down"},
          {"parameters", {{"Go", "trigger"}, {"Floor", {{"type", "int"}, {"default", 2}}}, {"Load", "float"}}},
          {"states",
           {{"Down", {{"transitions", {{{"to", "Up"}, {"when", {{{"param", "Go"}}, {{"param", "Floor"}, {"notEquals", 0}}}}}}}}},
            {"Up",
             {{"curves",
               {{{"property", "position"}, {"keys", {{0, {0, 0, 0}}, {2.5, {0, 3, 0}}}}},
                {{"component", "Light"}, {"field", "color.g"}, {"keys", {{0, 0}, {1, 1}}}}}}}}}},
          {"any", {{{"to", "Down"}, {"when", {{{"param", "Load"}, {"greater", 500}}}}}}}});
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
  auto& a = t.get<eng::Animator>("Cab");
  // No frame has run yet, so the load itself has entered the default state.
  EXPECT_EQ(a.currentState(), "Down");
  EXPECT_EQ(a.getInteger("Floor"), 2);
  // A state without a length lasts until its last key.
  EXPECT_EQ(a.controller()->states[std::size_t(a.controller()->stateIndex("Up"))].length, 2.5);
}

TEST(AnimatorController, ErrorsNameTheAssetFileAndTheCheckReadsWhatNoSceneUses) {
  const auto dir = testsupport::freshTempDir();
  std::filesystem::create_directories(dir / "scenes");
  // The stream is a temporary that closes at the end of its statement, as do the two below, so the
  // files are complete on disk before the runtime starts.
  std::ofstream(dir / "build.json") << R"({"scenes": ["Garage"]})";
  std::ofstream(dir / "scenes" / "Garage.json")
      << R"({"objects": [{"name": "Door", "components": [{"type": "Animator", "controller": "Broken"}]}]})";
  std::ofstream(dir / "assets.json") << R"({
    "controllers": {"Broken": {"states": {"A": {"next": "B"}}}, "Fine": {"states": {"A": {}}}},
    "clips": {"Stray": {"lenght": 2}}
  })";
  testsupport::TestOptions o = engineOnly();
  o.dataDir = dir;
  testsupport::TestRuntime t(o);
  const std::string assets = (dir / "assets.json").string();
  const std::string broken = assets + ": controller \"Broken\", state \"A\": next state \"B\" is not a state";
  const auto problems = t->scenes().check();
  // The three are the broken controller, the stray clip and the scene that uses the broken
  // controller; "Fine" adds none. The asserted order puts the asset file's problems before the
  // scene's.
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0], broken);
  EXPECT_EQ(problems[1], assets + ": clip \"Stray\": unknown key \"lenght\"");
  // The scene's error wraps the controller's whole message, asset path included. The same mistake
  // is therefore listed twice, once where it is made and once where it is used.
  EXPECT_EQ(problems[2], (dir / "scenes" / "Garage.json").string() +
                             ": object \"Door\", component Animator, field \"controller\": " + broken);
  EXPECT_FALSE(t->scenes().loadNow("Garage"));
}

}  // namespace
