// What the story's, the ambience's and the small objects' scripts keep for themselves (flags, cached animators, the race
// arrow's copy) is read by scenarios and dumps, but a scene that sets it does not load.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/TestRuntime.h"

using testsupport::TestRuntime;

TEST(ScriptStateTest, SceneDataCannotSetAScriptsOwnState) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"NewMission", "state"},         {"NewMission", "Girl"},      {"NewMission", "ArrowCucadrich"},
      {"CameraRotete", "GirlCall"},    {"CameraRotete", "animPivot2"}, {"DianchoWalk", "isClicked"},
      {"CatCall", "isClicked"},        {"CatCall", "_agent"},       {"HudController", "isClicked2"},
      {"GameStart", "animPivot1"},     {"GameStart1", "countdownText"}, {"Pizza", "animPivot"},
      {"fartrigger2", "ann"},          {"RandomMusic", "playing"},  {"ShowMoney", "defaultColor"},
      {"FlipScaleMesh", "isScale"},    {"FlipScaleMesh", "dotProd"},
  };
  TestRuntime t;
  for (const auto& [type, key] : cases) {
    SCOPED_TRACE(std::string(type) + "." + key);
    std::vector<std::string> errors;
    const nlohmann::json scene = {{"objects", {{{"name", "A"}, {"components", {{{"type", type}, {key, true}}}}}}}};
    EXPECT_EQ(t->scenes().loadFromJson("Bad", scene, false, &errors), nullptr);
    const std::string wanted = std::string("field \"") + key + "\": private state of the script";
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                            [&](const std::string& e) { return e.find(wanted) != std::string::npos; }))
        << (errors.empty() ? std::string("no error") : errors.front());
  }
}
