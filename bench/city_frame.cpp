// The shipped City (data/scenes/City.json with its fragments) running on its own: the time of each
// full frame (scripts, delayed calls, routines, triggers, physics bookkeeping) without the physics
// solve, at the median and at p99 over 3,000 frames, and the allocations once settled: in the first
// 1,000 of those frames (what tests/data/CityFrameTest.cpp checks) and per frame over all of them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/EngineModules.h"
#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneManager.h"
#include "game/GameModules.h"
#include "tests/support/CountingNew.h"

namespace {

constexpr int kWarmFrames = 600;
constexpr int kFrames = 3000;

void BM_CityFrame(benchmark::State& state) {
  const auto save = std::filesystem::temp_directory_path() / "citygame-bench-city";
  std::filesystem::remove_all(save);
  eng::RuntimeConfig config;
  config.dataDir = "data";
  config.saveDir = save;
  config.echoLog = false;
  auto rt = std::make_unique<eng::Runtime>(config);
  eng::installEngine(*rt);
  game::installGame(*rt);
  if (!rt->scenes().loadNow("City")) {
    state.SkipWithError("the City does not load");
    return;
  }
  eng::PhysicsWorld* physics = eng::PhysicsWorld::of(*rt);
  for (int i = 0; i < kWarmFrames; ++i) rt->frame(1.0 / 60.0);
  std::vector<double> ms;
  ms.reserve(kFrames);
  long allocations = 0;
  long firstThousand = 0;
  for (auto _ : state) {
    const long before = testsupport::allocations();
    for (int i = 0; i < kFrames; ++i) {
      if (i == 1000) firstThousand = testsupport::allocations() - before;
      const double solveBefore = physics->costs().solveSeconds;
      const auto t0 = std::chrono::steady_clock::now();
      rt->frame(1.0 / 60.0);
      const auto t1 = std::chrono::steady_clock::now();
      const double solve = physics->costs().solveSeconds - solveBefore;
      ms.push_back((std::chrono::duration<double>(t1 - t0).count() - solve) * 1e3);
    }
    allocations = testsupport::allocations() - before;
  }
  std::sort(ms.begin(), ms.end());
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
  state.counters["max_ms"] = ms.back();
  state.counters["allocs_first_1000_frames"] = double(firstThousand);
  state.counters["allocs_per_frame"] = double(allocations) / kFrames;
  state.counters["objects"] = double(rt->allObjects().size());
  rt.reset();
  std::filesystem::remove_all(save);
}

}  // namespace

BENCHMARK(BM_CityFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
