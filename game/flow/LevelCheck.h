#pragma once
// The level designer's check, run by `citygame check` after the data's own load errors: it reads
// every scene of the build list as the game would load it (fragments included) and reports
//   - a scene of the build list that no route reaches from the first one;
//   - a scene name or build index that a component loads but the build list lacks, and a route code
//     whose scene the router's loading-screen loader does not list;
//   - a template, animation state or parameter that a component copies, plays or sets by name but the
//     data lacks;
//   - a fragment file that no scene includes;
//   - what a scene's scripts report as it starts alone, with its hidden objects shown, and as the
//     delayed steps it starts with fall due.
// The names come from what the game's components do (the routing catalogue and the Parts that play
// states); a class the data does not use costs nothing.
#include <string>
#include <vector>

namespace eng {
class Runtime;
}

namespace game {

struct LevelCheckOptions {
  // How long each scene plays on alone for its delayed steps and routines: the longest chain a scene
  // starts with is the street lamps' night (130 + 23 + 150 s).
  double delayedSeconds = 320;
};

std::vector<std::string> levelCheck(eng::Runtime& runtime, const LevelCheckOptions& options = {});

// Every component class of the game (not the runtime's own) that no scene of the build list uses,
// fragments included: a Part that never runs in play. `citygame check` reports them with the above.
std::vector<std::string> unplacedClasses(eng::Runtime& runtime);

}  // namespace game
