// Loading and unloading a scene of many root objects, and discarding one that fails to load (what
// `citygame check` does for every scene). Each should grow linearly with the number of roots.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/EngineModules.h"
#include "engine/core/Runtime.h"
#include "engine/scene/SceneManager.h"

namespace {

nlohmann::json roots(long n, bool broken) {
  nlohmann::json objects = nlohmann::json::array();
  for (long i = 0; i < n; ++i) objects.push_back({{"name", "R" + std::to_string(i)}, {"children", {{{"name", "C"}}}}});
  if (broken) objects.push_back({{"name", "Bad"}, {"colour", 1}});
  return {{"objects", std::move(objects)}};
}

void loadRoots(benchmark::State& state, bool broken) {
  eng::RuntimeConfig config;
  config.echoLog = false;
  eng::Runtime rt(config);
  eng::installEngine(rt);
  const nlohmann::json scene = roots(state.range(0), broken);
  for (auto _ : state) {
    std::vector<std::string> errors;
    // Replaces the copy loaded by the iteration before, so every pass loads one and unloads one.
    eng::Scene* s = rt.scenes().loadFromJson("Many", scene, false, &errors);
    benchmark::DoNotOptimize(s);
  }
  state.SetComplexityN(state.range(0));
}

void BM_LoadAndUnloadRoots(benchmark::State& state) { loadRoots(state, false); }
void BM_DiscardFailedSceneRoots(benchmark::State& state) { loadRoots(state, true); }

BENCHMARK(BM_LoadAndUnloadRoots)->RangeMultiplier(10)->Range(1000, 100000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiscardFailedSceneRoots)->RangeMultiplier(10)->Range(1000, 100000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
