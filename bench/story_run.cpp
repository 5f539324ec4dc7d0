// The whole story from a fresh install (tests/scenarios/story.json) played headless, as fast as it
// goes, in the shipped data. Both sides of the goal in one run: the real time a player would spend
// (`played_s`, the unscaled clock of the frames run) and the wall time it took here; `realtime_factor`
// is their ratio (goal: at least 1000).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "engine/EngineModules.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Runtime.h"
#include "engine/nav/NavMeshWorld.h"
#include "engine/runner/ScenarioRunner.h"
#include "engine/scene/SceneManager.h"
#include "game/GameModules.h"

namespace {

namespace fs = std::filesystem;

fs::path sourceDir() {
  if (const char* dir = std::getenv("CITYGAME_SOURCE_DIR"); dir && *dir) return dir;
  return CITYGAME_SOURCE_DIR;
}

void BM_StoryHeadless(benchmark::State& st) {
  const fs::path source = sourceDir();
  nlohmann::json scenario;
  if (const std::string why = eng::readJsonFile(source / "tests/scenarios/story.json", scenario); !why.empty()) {
    st.SkipWithError(why.c_str());
    return;
  }
  const fs::path save = fs::temp_directory_path() / ("citygame-bench-story-" + std::to_string(getpid()));
  double played = 0, wall = 0;
  for (auto _ : st) {
    fs::remove_all(save);  // a fresh install every time
    eng::NavMeshWorld::forgetCachedMeshes();  // and a fresh process: meshes come from the shipped files
    const auto begin = std::chrono::steady_clock::now();
    eng::RuntimeConfig config;
    config.dataDir = source / "data";
    config.saveDir = save;
    config.echoLog = false;
    eng::Runtime rt(config);
    eng::installEngine(rt);
    game::installGame(rt);
    rt.trace().setRecording(true);  // as `citygame play --scenario` runs it: traced expectations read it
    if (!rt.scenes().loadNow(rt.scenes().buildList().front())) {
      st.SkipWithError("the first scene did not load");
      break;
    }
    eng::ScenarioRunner runner(rt, 1.0 / 60.0);
    if (const std::string failure = runner.run(scenario["steps"]); !failure.empty()) {
      st.SkipWithError(("the story failed at " + failure).c_str());
      break;
    }
    played += rt.time().unscaledTime();
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  }
  fs::remove_all(save);
  st.counters["played_s"] = benchmark::Counter(played, benchmark::Counter::kAvgIterations);
  st.counters["wall_s"] = benchmark::Counter(wall, benchmark::Counter::kAvgIterations);
  st.counters["realtime_factor"] = wall > 0 ? played / wall : 0;
}

}  // namespace

BENCHMARK(BM_StoryHeadless)->Unit(benchmark::kMillisecond)->Iterations(3);
