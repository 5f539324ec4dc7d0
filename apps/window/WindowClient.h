#pragma once
// The window client: a view of the runtime and a source of its input, nothing more. The game logic
// is the runtime's, so a scenario played in the window leaves the same trace as played headless.
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace eng {
class Runtime;
class ScenarioRunner;
}

namespace citygame {

struct WindowOptions {
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  // Real seconds per frame; 0 runs on the clock (and honours the game's target frame rate).
  double frameDt = 0.0;
  long long frames = -1;  // stop after this many frames (-1: until the window closes)
  bool overlay = false;   // the frame-time overlay, also toggled with F3
  // Frame numbers (counted from 1) after which the picture is written to a PNG file.
  std::vector<std::pair<long long, std::string>> screenshots;
  bool onlyShots = false;  // with a scenario: draw only the frames that are written (pictures of a long run)
  // With a scenario that passes: the player takes over where it stopped (to try one part of the game
  // by hand without playing up to it).
  bool thenPlay = false;
  // Rewritten whenever the interface changes: each seen text and control with its box (for tests
  // that click by what is on screen).
  std::string hudFile;
  // With frameDt: still keep to the clock (a recorded session runs fixed steps at the player's pace).
  bool paced = false;
  // Record the session as a scenario into this file; `recordHeader` holds its keys before the steps.
  std::string recordFile;
  nlohmann::ordered_json recordHeader;
};

// Opens the window and plays until it closes, the game quits or `frames` ran out. With `steps`, a
// scenario drives the game and the window only shows it; `failure` receives its first failure.
// Returns 0 on success, 1 when the scenario failed, 2 when no window could be opened.
int runWindow(eng::Runtime& runtime, eng::ScenarioRunner& runner, const nlohmann::json* steps,
              const WindowOptions& options, std::string& failure);

}  // namespace citygame
