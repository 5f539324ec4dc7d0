// The data check's look at the interface, on a small data folder with one of each fault.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/ui/LayoutCheck.h"
#include "tests/support/TestRuntime.h"

namespace {

// Runs eng::layoutCheck on throwaway data folders and compares its messages as text. The helper
// writes a one-scene folder, starts a runtime on it and hands back the joined findings with the
// scene-file prefix that each expected message is built from. The first test looks for ten
// messages and checks the number of findings, so an extra one fails too; the second compares the
// whole output with a single line. This constant is the ending of a finding that holds on all
// three screen shapes.
const std::string kEvery = "on 16:9 1280x720, 19.5:9 2340x1080, 4:3 1024x768";

// A data folder of one scene "Hud", checked: its findings one a line, and the prefix they carry.
std::pair<std::string, std::string> check(const std::string& name, const std::string& scene, std::size_t* count = nullptr) {
  const auto dir = testsupport::freshTempDir(name);
  std::filesystem::create_directories(dir / "scenes");
  // The build list names the scene. Each temporary stream closes at the end of its statement, so
  // both files are on disk before the runtime below reads the folder.
  std::ofstream(dir / "build.json") << R"({"scenes": ["Hud"]})";
  std::ofstream(dir / "scenes" / "Hud.json") << scene;
  testsupport::TestRuntime t({.dataDir = dir});
  const auto findings = eng::layoutCheck(t.rt());
  // The count is taken from the list itself, because the joined text only serves for substring
  // searches.
  if (count) *count = findings.size();
  std::string all;
  // The last finding gets a newline as well, so a comparison with the whole text must end in one;
  // no findings give an empty string.
  for (const auto& f : findings) all += f + "\n";
  return {all, (dir / "scenes" / "Hud.json").string() + ": "};
}

TEST(LayoutCheck, ReportsOverlapsOffScreenSmallTargetsOverflowAndTheFallbackColumn) {
  std::size_t count = 0;
  // On 1280x720 Jump spans x 1116 to 1256 and Get In 1040 to 1180, so they share 64 px. Corner
  // starts 4 px from the left edge, and Wide, 1800 px centred on 640, runs from -260 to 1540.
  // Blocked has Jump's exact box but cannot be pressed. Continue repeats that box too, and Quit,
  // 36 px further left, overlaps it. The buttons have no Text child, so their object names serve
  // as labels, which is why Tiny also has a label that does not fit.
  const auto [all, file] = check("layout-check", R"({"objects": [
    {"name": "Hud", "components": [{"type": "Canvas"}], "children": [
      {"name": "Jump", "components": [{"type": "Button"},
        {"type": "UiRect", "anchor": [1, 1], "pivot": [1, 1], "offset": [-24, -24], "size": [140, 140]}]},
      {"name": "Get In", "components": [{"type": "Button"},
        {"type": "UiRect", "anchor": [1, 1], "pivot": [1, 1], "offset": [-100, -24], "size": [140, 140]}]},
      {"name": "Corner", "components": [{"type": "Button"},
        {"type": "UiRect", "anchor": [0, 1], "pivot": [0, 1], "offset": [4, -200], "size": [100, 100]}]},
      {"name": "Tiny", "components": [{"type": "Button"},
        {"type": "UiRect", "anchor": [0, 0], "pivot": [0, 0], "offset": [300, 300], "size": [40, 40]}]},
      {"name": "Wide", "components": [{"type": "Button"},
        {"type": "UiRect", "anchor": [0.5, 0], "pivot": [0.5, 0], "offset": [0, 24], "size": [1800, 100]}]},
      {"name": "Caption", "components": [{"type": "Text", "text": "A caption far too long for its little box"},
        {"type": "UiRect", "anchor": [0.5, 0.5], "size": [200, 40]}]},
      {"name": "Loose", "components": [{"type": "Text", "text": "Unplaced"}]},
      {"name": "Off", "components": [{"type": "Button"}, {"type": "UiRect", "anchor": [0, 0.5], "size": [120, 120]}],
       "active": false},
      {"name": "Blocked", "components": [{"type": "Button", "interactable": false},
        {"type": "UiRect", "anchor": [1, 1], "pivot": [1, 1], "offset": [-24, -24], "size": [140, 140]}]}
    ]},
    {"name": "Pause", "active": false, "components": [{"type": "Canvas"},
        {"type": "UiRect", "size": [600, 400], "modal": true}], "children": [
      {"name": "Continue", "components": [{"type": "Button"},
        {"type": "UiRect", "anchor": [1, 1], "pivot": [1, 1], "offset": [-24, -24], "size": [140, 140]}]},
      {"name": "Quit", "components": [{"type": "Button"},
        {"type": "UiRect", "anchor": [1, 1], "pivot": [1, 1], "offset": [-60, -24], "size": [140, 140]}]}
    ]}
  ]})", &count);
  const std::string& every = kEvery;
  // Wide and Tiny appear twice, once for each separate fault. Findings about objects that start
  // inactive name the object that has to be shown first.
  const std::string expected[] = {
      file + "controls \"Hud/Jump\" and \"Hud/Get In\" overlap (" + every + ")",
      file + "control \"Hud/Corner\" lies within 16 px of the screen's edge, where a phone's rounded corners and notch may cut it (" + every + ")",
      file + "control \"Hud/Wide\" lies where the ad banner shows (the middle of the top edge) (" + every + ")",
      file + "control \"Hud/Tiny\" is 40x40, smaller than a thumb (80 across) (" + every + ")",
      file + "the label of control \"Hud/Tiny\" does not fit its box: \"Tiny\" (" + every + ")",
      file + "control \"Hud/Wide\" lies off screen (" + every + ")",
      file + "text \"Hud/Caption\" does not fit its box: \"A caption far too long for its little box\" (" + every + ")",
      file + "text \"Hud/Loose\" has no UiRect and is stacked in the fallback column (" + every + ")",
      file + "control \"Hud/Off\" lies off screen (" + every + "; when \"Hud/Off\" is shown)",
      file + "controls \"Pause/Continue\" and \"Pause/Quit\" overlap (" + every + "; when \"Pause\" is shown)",
  };
  // The messages are searched for one by one, so their order is free.
  for (const auto& e : expected) EXPECT_NE(all.find(e), std::string::npos) << "missing: " << e << "\nin:\n" << all;
  // Catches findings that no entry above accounts for, which the searches alone would let through.
  EXPECT_EQ(count, std::size(expected)) << all;
  // Under the modal pause panel the HUD's controls are not matched with the panel's, and a control
  // that cannot be pressed is no target at all.
  EXPECT_EQ(all.find("\"Hud/Jump\" and \"Pause/"), std::string::npos) << all;
  EXPECT_EQ(all.find("Blocked"), std::string::npos) << all;
}

// A panel that starts hidden is looked at over the rest of the HUD: what a control switches along
// with it (here through switch objects, as the free-fly button does) is left out, what nothing
// switches with it is not.
TEST(LayoutCheck, MatchesAShownPanelWithTheHudThatStaysUp) {
  // Jump and Fly share this fragment and so have the same box: they would overlap completely if
  // both were up. The closing brace is left to the text that follows each use.
  const std::string corner = R"("anchor": [1, 1], "pivot": [1, 1], "offset": [-24, -24], "size": [140, 140])";
  // Board's click shows Fly and hides Jump through the two switch objects, so that pair is never
  // up together. Map spans x 24 to 164 and Leave 60 to 200, and no switch hides Map when Leave
  // comes up.
  const auto [all, file] = check("layout-check-panels", R"({"objects": [
    {"name": "Hud", "components": [{"type": "Canvas"}], "children": [
      {"name": "Jump", "components": [{"type": "Button"}, {"type": "UiRect", )" + corner + R"(}]},
      {"name": "Map", "components": [{"type": "Button"},
        {"type": "UiRect", "anchor": [0, 1], "pivot": [0, 1], "offset": [24, -24], "size": [140, 140]}]},
      {"name": "Board", "components": [{"type": "Button", "onClick": [
          {"target": "Switches/Fly", "component": "PanelSwitch", "op": "Show"},
          {"target": "Switches/Jump", "component": "PanelSwitch", "op": "Hide"}]},
        {"type": "UiRect", "anchor": [0.5, 0.5], "size": [140, 140]}]},
      {"name": "Fly", "active": false, "components": [{"type": "Button"}, {"type": "UiRect", )" + corner + R"(}]},
      {"name": "Leave", "active": false, "components": [{"type": "Button"},
        {"type": "UiRect", "anchor": [0, 1], "pivot": [0, 1], "offset": [60, -24], "size": [140, 140]}]}
    ]},
    {"name": "Switches", "children": [
      {"name": "Fly", "components": [{"type": "PanelSwitch", "target": "Hud/Fly"}]},
      {"name": "Jump", "components": [{"type": "PanelSwitch", "target": "Hud/Jump"}]}
    ]}
  ]})");
  // Equality with the whole text also proves that Jump and Fly are not reported.
  EXPECT_EQ(all, file + "controls \"Hud/Map\" and \"Hud/Leave\" overlap (" + kEvery + "; when \"Hud/Leave\" is shown)\n");
}

}  // namespace
