// The inspector's edit box and the scene loader agree: whatever a scene file could not hold in a
// field, the edit refuses, and the running game keeps the field as it was.
#include <gtest/gtest.h>

#include "apps/window/Inspector.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "tests/support/TestRuntime.h"

namespace {

using nlohmann::json;

// Builds a scene that holds both tested components and the objects they refer to, with `value` put
// into `field` of the class `cls`. An empty `field` leaves the valid starting data: speed 1,
// scaleX false.
json scene(const std::string& cls, const std::string& field, const json& value) {
  json turner = {{"type", "OrbitTouchTurn"}, {"touchpad", "Pad"}, {"freeLook", "Rig"}, {"speed", 1}};
  json flip = {{"type", "FlipScaleMesh"}, {"scaleX", false}};
  // A reference, so the edit lands in the object that the list below copies in.
  json& edited = cls == "OrbitTouchTurn" ? turner : flip;
  if (!field.empty()) edited[field] = value;
  return {{"objects",
           {{{"name", "Pad"}, {"components", {{{"type", "Touchpad"}}}}},
            {{"name", "Rig"}, {"components", {{{"type", "OrbitCameraRig"}}}}},
            {{"name", "Turner"}, {"components", {turner}}},
            {{"name", "Flip"}, {"components", {flip}}}}}};
}

// Each case is tried twice, once written into a scene that is loaded and once as an edit of a
// running game, and both must give the same verdict.
TEST(Inspector, TheEditRefusesWhatTheLoaderRefuses) {
  struct Case {
    const char* cls;
    const char* field;
    json value;
    bool accepted;
  };
  const Case cases[] = {
      {"FlipScaleMesh", "scaleX", true, true},
      {"FlipScaleMesh", "scaleX", 2.5, false},
      {"FlipScaleMesh", "isScale", true, false},      // the script's own state
      {"FlipScaleMesh", "noSuchField", 1, false},
      {"OrbitTouchTurn", "speed", 3.5, true},
      {"OrbitTouchTurn", "speed", "fast", false},
      {"OrbitTouchTurn", "touchpad", "Flip", false},   // an object without a Touchpad
      {"OrbitTouchTurn", "touchpad", "Nowhere", false},
      {"OrbitTouchTurn", "touchpad", nullptr, false},  // the class's own check needs it
      {"OrbitTouchTurn", "freeLook", "Rig", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + "." + c.field + " = " + c.value.dump());
    testsupport::TestRuntime loader;
    std::vector<std::string> errors;
    const bool loaded = loader->scenes().loadFromJson("Edited", scene(c.cls, c.field, c.value), false, &errors) != nullptr;
    EXPECT_EQ(loaded, c.accepted) << (errors.empty() ? "" : errors.front());

    // A second runtime starts from the unedited scene, so the edit is judged against valid data
    // whatever the load above did.
    testsupport::TestRuntime game;
    game.load(scene("", "", nullptr));
    eng::Component* component = nullptr;
    for (eng::Component* k : game.obj(std::string(c.cls) == "OrbitTouchTurn" ? "Turner" : "Flip").components())
      if (k->classInfo().name == c.cls) component = k;
    ASSERT_NE(component, nullptr);
    // "noSuchField" has no field info; for it only the refusal is checked, since there is no value
    // to compare.
    const eng::FieldInfo* f = component->classInfo().findField(c.field);
    const json before = f ? f->write(*component) : json();
    const std::string why = citygame::Inspector::edit(game.rt(), *component, c.field, c.value.dump());
    EXPECT_EQ(why.empty(), c.accepted) << why;
    if (f) {
      // Speed starts at 1: the edit to 3.5 must read back as 3.5, while "fast" must leave the 1.
      EXPECT_EQ(f->write(*component), c.accepted ? c.value : before) << "a refused edit leaves the field";
    }
  }
}

TEST(Inspector, TextThatIsNotJsonIsRefused) {
  testsupport::TestRuntime game;
  game.load(scene("", "", nullptr));
  eng::Component* flip = game.obj("Flip").components().front();
  // The brace is never closed, so the text fails as JSON before any type could be compared, and
  // scaleX keeps its starting false.
  EXPECT_NE(citygame::Inspector::edit(game.rt(), *flip, "scaleX", "{2"), "");
  EXPECT_EQ(flip->classInfo().findField("scaleX")->write(*flip), false);
}

}  // namespace
