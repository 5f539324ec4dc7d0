// citygame: the game's command line. `play` runs the game without a window (the headless runner);
// `check` validates a data directory; `bake-nav` writes the scenes' navigation meshes into it.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

#include <unistd.h>

#include "apps/citygame/Milestones.h"
#include "engine/EngineModules.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Runtime.h"
#include "engine/nav/NavMeshBake.h"
#include "engine/runner/ScenarioRunner.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/LayoutCheck.h"
#include "engine/store/SettingsStore.h"
#include "game/GameModules.h"
#include "game/flow/LevelCheck.h"
#ifdef CITYGAME_WINDOW
#include "apps/window/WindowClient.h"
#endif

namespace {

// The save folder when --save-dir gives none; empty, with `why` said, when there is none to be had
// (no home, and a current folder that was removed or cannot be read).
std::filesystem::path defaultSaveDir(std::string& why) {
  // The first variable that is set and not empty wins; an empty one counts as unset and falls
  // through to the next. CITYGAME_SAVE_DIR is used exactly as given, while the two general folders
  // get a "citygame" folder below them.
  if (const char* dir = std::getenv("CITYGAME_SAVE_DIR"); dir && *dir) return dir;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "citygame";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "citygame";
  // The error_code form keeps current_path from throwing. play() decides by `why`, not by the
  // returned path, so `why` must stay empty on every way out that yields a folder.
  std::error_code ec;
  std::filesystem::path here = std::filesystem::current_path(ec);
  if (ec) {
    why = "no folder for the save: HOME is not set and the current folder cannot be read (" + ec.message() +
          "); give --save-dir or CITYGAME_SAVE_DIR";
    return {};
  }
  return here / "save";
}

// Filled once for `play` and once for `window`, then read by play(). A negative number in seconds,
// frames or memoryMb means the option was not given.
struct PlayOptions {
  std::string data = "data";
  std::string saveDir;
  std::string scene;
  std::string trace;
  std::string scenario;
  std::uint64_t seed = 1;
  bool seedGiven = false;  // --seed on the command line wins over a scenario's "seed"
  double frameDt = 1.0 / 60.0;
  // Counts only when frames is negative; with both left out, play() runs ten seconds' worth of
  // frames.
  double seconds = -1;
  long long frames = -1;
  int memoryMb = -1;
  bool window = false;  // show the game in a window instead of running headless
  bool finalSave = false;  // print the save file's contents at the end
  std::string holdAt;      // the scenario's step marked {"cut": holdAt}: stop before it and wait to be killed
#ifdef CITYGAME_WINDOW
  citygame::WindowOptions view;
#endif
};

// Prints its own reason before returning false, so the caller only has to pick the exit code. It
// vouches for an object with a "steps" array and nothing more; what stands inside the steps is
// left to the runner.
bool readScenario(const std::string& file, nlohmann::json& out) {
  if (std::string why = eng::readJsonFile(file, out); !why.empty()) {
    std::cerr << "scenario " << why << '\n';
    return false;
  }
  // The order matters: indexing by name throws on a JSON array or number, so the object test has
  // to come before out["steps"].
  if (!out.is_object() || !out.contains("steps") || !out["steps"].is_array()) {
    std::cerr << "scenario " << eng::printableText(file) << ": needs a \"steps\" array\n";
    return false;
  }
  return true;
}

// What the save file holds now, one key a line.
void printSave(eng::SettingsStore& store) {
  store.flush();
  std::cout << "final save " << eng::printableText(store.file().string()) << ":\n";
  for (const eng::StoreEntry& e : store.entries())
    std::cout << fmt::format("  {} ({}) = {}\n", eng::printableText(e.key, 80), e.type, eng::quoteJson(e.value, 120));
}

// Plays the scenario's steps up to the one marked {"cut": name}, says so, then waits (no frames, the
// save as the steps left it) until the process is killed: how a test cuts a playthrough at a chosen
// moment and kills it there.
int holdAtCut(eng::Runtime& rt, eng::ScenarioRunner& runner, const PlayOptions& o, const nlohmann::json& steps) {
  // Steps are copied until the marker turns up, and the marked step itself is not run. With steps
  // A, B, {"cut": "mid"}, C and --hold-at mid, `before` ends up as A, B. If two steps carry the
  // same name, the first one counts.
  nlohmann::json before = nlohmann::json::array();
  bool found = false;
  for (const auto& step : steps) {
    // `step` is const, and indexing a const JSON object by an absent key is undefined, so
    // contains() must be asked first. A "cut" that is not a string just compares unequal.
    if (step.is_object() && step.contains("cut") && step["cut"] == o.holdAt) {
      found = true;
      break;
    }
    before.push_back(step);
  }
  // Decided before a single step is run, so a misspelt name ends with code 2 and without a
  // half-played save.
  if (!found) {
    std::cerr << "scenario " << eng::printableText(o.scenario) << " has no step with \"cut\": "
              << eng::quoteJson(o.holdAt) << '\n';
    return 2;
  }
  if (const std::string failure = runner.run(before); !failure.empty()) {
    rt.trace().close();
    std::cerr << "scenario " << o.scenario << " failed at " << failure << '\n';
    return 1;
  }
  // Closed before the wait, because a killed process runs no destructors and anything still
  // buffered for the trace would be lost.
  rt.trace().close();
  // std::endl rather than '\n': a test reading this through a pipe waits for the line, and
  // unflushed it would sit in the buffer until the kill.
  std::cout << "holding at cut " << eng::quoteJson(o.holdAt) << std::endl;
  // pause() returns after a signal handler has run, hence the loop; nothing leaves this function
  // from here on.
  for (;;) pause();
}

// Settles the configuration, builds the runtime, installs engine and game, writes the scenario's
// saved values, loads the first scene and only then runs frames. Returns 2 for input or folders it
// cannot use, 1 when there is no scene to play or the scenario fails, and 0 otherwise; a windowed
// session returns the window's own code.
int play(const PlayOptions& o) {
  // Stays JSON null without a scenario. contains() is false on null, so the lookups below need no
  // separate test for that case.
  nlohmann::json scenario;
  std::filesystem::path data = o.data;
  if (!o.scenario.empty()) {
    if (!readScenario(o.scenario, scenario)) return 2;
    // The path is taken from the scenario file's folder, not the current one, and replaces --data:
    // tests/a.json with "data": "../data" reads tests/../data. An absolute path stands as it is.
    if (scenario.contains("data") && scenario["data"].is_string())
      data = std::filesystem::path(o.scenario).parent_path() / scenario["data"].get<std::string>();
  }
  eng::RuntimeConfig config;
  config.dataDir = data;
  config.saveDir = o.saveDir;
  if (config.saveDir.empty()) {
    std::string why;
    config.saveDir = defaultSaveDir(why);
    if (!why.empty()) {
      std::cerr << why << '\n';
      return 2;
    }
  }
  config.seed = o.seed;
  if (scenario.contains("seed") && !o.seedGiven) {
    const auto& seed = scenario["seed"];
    // The parser stores whole numbers from 0 up as unsigned, so -1, 2.5, 3.0 and "7" are all
    // refused here.
    if (!seed.is_number_unsigned()) {
      std::cerr << "scenario " << eng::printableText(o.scenario) << ": \"seed\" takes a whole number of at least 0\n";
      return 2;
    }
    config.seed = seed.get<std::uint64_t>();
  }
  // Three sources in rising order of weight: this default, the scenario's "memory_mb", then
  // --memory-mb when it is above 0.
  config.memoryMb = 4096;
  if (scenario.contains("memory_mb")) {
    std::int64_t mb = 0;
    // The upper bound, 1 << 24, is 16777216 and fits an int, so the narrowing below loses nothing.
    if (!eng::detail::integerIn(scenario["memory_mb"], 1, 1 << 24, mb)) {
      std::cerr << "scenario " << eng::printableText(o.scenario) << ": \"memory_mb\" takes megabytes, 1 or more\n";
      return 2;
    }
    config.memoryMb = int(mb);
  }
  if (o.memoryMb > 0) config.memoryMb = o.memoryMb;

  eng::Runtime rt(config);
  if (!o.trace.empty() && !rt.trace().open(o.trace)) {
    std::cerr << "cannot write the trace file " << o.trace << '\n';
    return 2;
  }
  eng::installEngine(rt);
  game::installGame(rt);
  auto& milestones = rt.addSubsystem<citygame::Milestones>(rt, [](const std::string& line) { std::cout << line << std::endl; });
  if (const std::string why = milestones.load(data / "milestones.json"); !why.empty()) std::cerr << why << '\n';

  // A scenario sees every event from here on: the saved values it starts from, the first load.
  if (!o.scenario.empty()) rt.trace().setRecording(true);
  if (scenario.contains("save")) {
    if (const std::string why = eng::writeSavedValues(rt.store(), scenario["save"]); !why.empty()) {
      std::cerr << "scenario " << o.scenario << ": \"save\": " << why << '\n';
      return 2;
    }
  }

  // Here the scenario's "scene" beats --scene, the other way round from the seed, where the
  // command line wins. The build list is asked only when neither names a scene.
  std::string first = o.scene;
  if (scenario.contains("scene") && scenario["scene"].is_string()) first = scenario["scene"].get<std::string>();
  if (first.empty()) {
    if (rt.scenes().buildList().empty()) {
      std::cerr << "the build list is empty: nothing to play\n";
      return 1;
    }
    first = rt.scenes().buildList().front();
  }
#ifdef CITYGAME_WINDOW
  // A copy, since `o` is const and the recording's header has to be filled in below.
  citygame::WindowOptions view = o.view;
  if (!view.recordFile.empty()) {
    // The recording starts from the save as it is now, written again as its replay writes it, so
    // both traces open alike.
    rt.trace().setRecording(true);
    nlohmann::json save = nlohmann::json::object();
    // A float entry becomes a JSON floating-point number whatever form its value has: 3 is then
    // dumped as 3.0, so it does not come back from the text as an integer.
    for (const eng::StoreEntry& e : rt.store().entries())
      save[e.key] = e.type == "float" ? nlohmann::json(e.value.get<double>()) : e.value;
    if (const std::string why = eng::writeSavedValues(rt.store(), save); !why.empty()) {
      std::cerr << "cannot record from this save: " << why << '\n';
      return 2;
    }
    // Two codes, because a call that succeeds clears the one it is given; with a shared one the
    // second call could wipe out the first one's failure.
    std::error_code ec, dataEc;
    const auto folder = std::filesystem::absolute(view.recordFile, ec).parent_path();
    const auto dataPath = std::filesystem::absolute(data, dataEc);
    if (ec || dataEc) {
      std::cerr << "cannot record: the current folder cannot be read (" << (ec ? ec : dataEc).message() << ")\n";
      return 2;
    }
    // The header uses the keys play() reads from a scenario. "data" is made relative to the
    // recording's folder because that is how it is resolved on replay: /g/rec/a.json with data in
    // /g/data gets "../data". Seed and memory are the values settled above, not the raw options.
    view.recordHeader = {{"data", dataPath.lexically_normal().lexically_relative(folder).string()},
                         {"scene", first},
                         {"seed", config.seed},
                         {"memory_mb", config.memoryMb},
                         {"save", nlohmann::ordered_json::parse(save.dump())}};
  }
#endif
  if (!rt.scenes().loadNow(first)) return 1;

  eng::ScenarioRunner runner(rt, o.frameDt);
#ifdef CITYGAME_WINDOW
  // Returns before the --hold-at and --final-save handling, which belongs to headless runs.
  if (o.window) {
    std::string failure;
    // A null steps pointer means the session is played by hand. `failure` comes back through the
    // reference and is reported here, once the trace is closed.
    const int code = citygame::runWindow(rt, runner, o.scenario.empty() ? nullptr : &scenario["steps"], view, failure);
    rt.trace().close();
    if (!failure.empty()) std::cerr << "scenario " << o.scenario << " failed at " << failure << '\n';
    return code;
  }
#endif
  if (!o.scenario.empty() && !o.holdAt.empty()) return holdAtCut(rt, runner, o, scenario["steps"]);
  if (!o.scenario.empty()) {
    const std::string failure = runner.run(scenario["steps"]);
    rt.trace().close();
    if (!failure.empty()) {
      std::cerr << "scenario " << o.scenario << " failed at " << failure << '\n';
      return 1;
    }
    std::cout << fmt::format("scenario {} passed: {} steps, {} frames\n", o.scenario, scenario["steps"].size(),
                             runner.framesRun());
    if (o.finalSave) printSave(rt.store());
    return 0;
  }
  long long frames = o.frames;
  // --frames wins over --seconds. Adding 0.5 rounds to the nearest frame: 2 seconds at 1/60 is 120
  // frames even if the division lands a hair below 120, where plain truncation would give 119.
  // With neither option it is 10 seconds, or 600 frames at that step.
  if (frames < 0) frames = o.seconds >= 0 ? (long long)(o.seconds / o.frameDt + 0.5) : (long long)(10.0 / o.frameDt + 0.5);
  // A quit asked for by the game ends the run early, so the line below reports the runtime's own
  // frame count rather than the number requested.
  for (long long i = 0; i < frames && !rt.quitRequested(); ++i) rt.frame(o.frameDt);
  std::cout << fmt::format("played {} frames of \"{}\"\n", rt.time().frameCount(),
                           rt.activeScene() ? rt.activeScene()->name() : std::string("no scene"));
  if (o.finalSave) printSave(rt.store());
  return 0;
}

// Shares its routine with check(), which passes false as the last argument and uses only the
// problems. One problem is enough for exit code 1, even when other meshes are listed as baked.
int bakeNav(const std::string& data) {
  const eng::NavBakeResult r = eng::bakeNavMeshes(data, game::freshRuntime, true);
  for (const auto& f : r.written) std::cout << "baked " << f << '\n';
  for (const auto& e : r.problems) std::cerr << e << '\n';
  return r.problems.empty() ? 0 : 1;
}

// Installs the same modules as play() but loads no scene and runs no frames itself. Findings from
// every source go into one list before printing, so one kind of problem does not hide another;
// they go to stdout, being this command's result.
int check(const std::string& data) {
  eng::RuntimeConfig config;
  config.dataDir = data;
  // The log's errors are collected and printed with the rest below.
  config.echoLog = false;
  eng::Runtime rt(config);
  eng::installEngine(rt);
  game::installGame(rt);
  std::vector<std::string> errors;
  // Read right after installing, so this picks up what was logged until then. Only the Error level
  // counts; a warning does not fail the check.
  for (const auto& line : rt.log().lines())
    if (line.level == eng::LogLevel::Error) errors.push_back(line.text);
  for (const auto& e : game::levelCheck(rt)) errors.push_back(e);
  for (const auto& e : game::unplacedClasses(rt)) errors.push_back(e);
  for (const auto& e : eng::layoutCheck(rt)) errors.push_back(e);
  for (const auto& e : eng::bakeNavMeshes(data, game::freshRuntime, false).problems) errors.push_back(e);
  for (const auto& e : errors) std::cout << e << '\n';
  if (errors.empty()) std::cout << "data in " << data << ": no problems\n";
  return errors.empty() ? 0 : 1;
}

}  // namespace

// Options are bound to local variables by reference, parsed in one go, and the chosen subcommand
// is then dispatched. Values needing more than the parser's own tests, such as the window size and
// screenshots, are checked after parsing and before play() builds a runtime.
int main(int argc, char** argv) {
  CLI::App app{"citygame: an open-world city game"};
  app.require_subcommand(1);

  // What a game session needs, headless or in a window.
  auto sessionOptions = [](CLI::App* cmd, PlayOptions& o) {
    cmd->add_option("--data", o.data, "Data directory")->capture_default_str();
    cmd->add_option("--save-dir", o.saveDir, "Folder of the save file (default: CITYGAME_SAVE_DIR or the user data folder)");
    cmd->add_option("--scene", o.scene, "Scene to start in (default: the first of the build list)");
    cmd->add_option("--seed", o.seed, "Seed of the random numbers")->capture_default_str();
    cmd->add_option("--trace", o.trace, "Write the event trace to this file (JSON lines)");
    cmd->add_option("--memory-mb", o.memoryMb, "Device memory size the game sees");
  };

  PlayOptions po;
  auto* playCmd = app.add_subcommand("play", "Run the game without a window");
  sessionOptions(playCmd, po);
  // Must be above zero: play() divides by it to turn seconds into frames.
  playCmd->add_option("--frame-dt", po.frameDt, "Real seconds per frame")->capture_default_str()->check(CLI::PositiveNumber);
  playCmd->add_option("--seconds", po.seconds, "Run this many seconds of real time");
  playCmd->add_option("--frames", po.frames, "Run this many frames");
  playCmd->add_option("--scenario", po.scenario, "Run a scenario file and exit");
  playCmd->add_flag("--final-save", po.finalSave, "Print what the save file holds at the end");
  playCmd->add_option("--hold-at", po.holdAt,
                      "With --scenario: stop before the step marked {\"cut\": NAME} and wait there to be killed");

  PlayOptions wo;
  wo.window = true;
  auto* windowCmd = app.add_subcommand("window", "Play the game in a window");
  sessionOptions(windowCmd, wo);
  windowCmd->add_option("--scenario", wo.scenario, "Let a scenario drive the game; the window only shows it");
#ifdef CITYGAME_WINDOW
  // Raw text, taken apart after parsing. Both are declared out here because the options hold
  // references to them until CLI11_PARSE has run.
  std::string size;
  std::vector<std::string> shots;
  windowCmd->add_flag("--fullscreen", wo.view.fullscreen, "Fill the screen");
  windowCmd->add_option("--size", size, "Window size, WxH (default 1280x720)");
  windowCmd->add_option("--frame-dt", wo.view.frameDt, "Fixed seconds per frame, as fast as it can (default: the clock)")
      ->check(CLI::NonNegativeNumber);
  windowCmd->add_option("--frames", wo.view.frames, "Close after this many frames");
  windowCmd->add_flag("--overlay", wo.view.overlay, "Show the frame times (also F3)");
  windowCmd->add_flag("--only-shots", wo.view.onlyShots, "With --scenario: draw only the frames --screenshot writes");
  windowCmd->add_flag("--then-play", wo.view.thenPlay, "With --scenario: once it has passed, play on by hand from there");
  windowCmd->add_option("--record", wo.view.recordFile,
                        "Record the session as a scenario into this file (F9 writes it so far and expects the state then)");
  windowCmd->add_option("--hud-file", wo.view.hudFile, "Keep this file listing what the interface shows, each text and control with its box");
  windowCmd->add_option("--screenshot", shots, "FRAME:FILE.png, write the picture after that frame, and the interface's texts to FILE.png.txt (repeatable)");
#endif

  std::string checkData = "data";
  auto* checkCmd = app.add_subcommand("check", "Validate a data directory and list every problem");
  checkCmd->add_option("--data", checkData, "Data directory")->capture_default_str();

  std::string bakeData = "data";
  auto* bakeCmd = app.add_subcommand("bake-nav", "Bake every scene's navigation mesh into the data directory");
  bakeCmd->add_option("--data", bakeData, "Data directory")->capture_default_str();

  CLI11_PARSE(app, argc, argv);
  // The count is known only after parsing. The value cannot stand in for it: `--seed 1` equals the
  // default and must still beat the scenario's seed.
  po.seedGiven = playCmd->get_option("--seed")->count() > 0;
  wo.seedGiven = windowCmd->get_option("--seed")->count() > 0;
  if (*playCmd) return play(po);
  if (*windowCmd) {
#ifdef CITYGAME_WINDOW
    // Both numbers must be read: "1280" alone converts one and is refused. Without --size the
    // defaults in wo.view stay, and go through the range test below as well.
    if (!size.empty() && std::sscanf(size.c_str(), "%dx%d", &wo.view.width, &wo.view.height) != 2) {
      std::cerr << "--size wants WxH, e.g. 1280x720\n";
      return 2;
    }
    if (wo.view.width < 64 || wo.view.height < 64 || wo.view.width > 16384 || wo.view.height > 16384) {
      std::cerr << "--size: between 64x64 and 16384x16384\n";
      return 2;
    }
    for (const auto& shot : shots) {
      // Split at the first colon, so later ones stay in the file name: "120:city.png" gives frame
      // 120 and city.png. Frames count from 1, so 0 is refused.
      const auto colon = shot.find(':');
      long long frame = 0;
      if (colon == std::string::npos || std::sscanf(shot.substr(0, colon).c_str(), "%lld", &frame) != 1 || frame < 1) {
        std::cerr << "--screenshot wants FRAME:FILE.png, e.g. 120:city.png\n";
        return 2;
      }
      wo.view.screenshots.emplace_back(frame, shot.substr(colon + 1));
    }
    // A scenario's frames are its own; the window only draws them.
    if (!wo.scenario.empty() && wo.view.frameDt > 0) wo.frameDt = wo.view.frameDt;
    if (!wo.view.recordFile.empty()) {
      if (!wo.scenario.empty()) {
        std::cerr << "--record records what a player does; it does not go with --scenario\n";
        return 2;
      }
      // A recording replays frame for frame, so its frames are fixed steps, at the clock's pace
      // unless --frame-dt asks for as fast as it can.
      if (wo.view.frameDt <= 0) {
        wo.view.frameDt = 1.0 / 60.0;
        wo.view.paced = true;
      }
    }
    return play(wo);
#else
    // The subcommand is registered even in this build, so asking for it gives this reason rather
    // than an unknown-command error.
    std::cerr << "this build has no window client (SDL2, OpenGL or Dear ImGui were not found)\n";
    return 2;
#endif
  }
  if (*checkCmd) return check(checkData);
  if (*bakeCmd) return bakeNav(bakeData);
  return 0;
}
