// The shipped City (data/scenes/City.json with its fragments) running on its own: the time of each
// full frame (scripts, delayed calls, routines, triggers, physics bookkeeping) without the physics
// solve, at the median and at p99 over 3,000 frames, and the allocations once settled: in the first
// 1,000 of those frames (what tests/data/CityFrameTest.cpp checks) and per frame over all of them.
// Also what a quiet frame should not do, counted over the same frames: texts set, and dynamic casts
// (every one the program makes passes through the counter below; the label names the most cast-to
// classes, if any).
#include <benchmark/benchmark.h>

#include <cxxabi.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineModules.h"
#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Text.h"
#include "game/GameModules.h"
#include "tests/support/CountingNew.h"

namespace {

// Casts by the class cast to, in a fixed table: counting must not allocate.
struct CastCount {
  const std::type_info* to = nullptr;
  std::uint64_t count = 0;
};
std::array<CastCount, 64> g_casts{};
std::uint64_t g_castTotal = 0;

void countCast(const std::type_info* to) {
  ++g_castTotal;
  for (CastCount& c : g_casts) {
    if (c.to == to || !c.to) {
      c.to = to;
      ++c.count;
      return;
    }
  }
}

}  // namespace

// The runtime's dynamic cast, counted and then passed on to the C++ library's own.
namespace __cxxabiv1 {
extern "C" void* __dynamic_cast(const void* sub, const __class_type_info* src, const __class_type_info* dst,
                                std::ptrdiff_t src2dst) noexcept {
  using Cast = void* (*)(const void*, const __class_type_info*, const __class_type_info*, std::ptrdiff_t);
  static const Cast real = reinterpret_cast<Cast>(dlsym(RTLD_NEXT, "__dynamic_cast"));
  countCast(dst);
  return real(sub, src, dst, src2dst);
}
}  // namespace __cxxabiv1

namespace {

std::string castLabel() {
  std::array<CastCount, 64> sorted = g_casts;
  std::sort(sorted.begin(), sorted.end(), [](const CastCount& a, const CastCount& b) { return a.count > b.count; });
  std::string label;
  for (std::size_t i = 0; i < 4 && sorted[i].to; ++i) {
    int status = 0;
    char* name = abi::__cxa_demangle(sorted[i].to->name(), nullptr, nullptr, &status);
    label += (label.empty() ? "casts to " : ", ") + std::string(status == 0 && name ? name : sorted[i].to->name()) +
             " x" + std::to_string(sorted[i].count);
    std::free(name);
  }
  return label;
}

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
  std::uint64_t texts = 0, casts = 0;
  for (auto _ : state) {
    const long before = testsupport::allocations();
    const std::uint64_t textsBefore = eng::Text::setCalls;
    g_casts = {};
    const std::uint64_t castsBefore = g_castTotal;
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
    texts = eng::Text::setCalls - textsBefore;
    casts = g_castTotal - castsBefore;
  }
  std::sort(ms.begin(), ms.end());
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
  state.counters["max_ms"] = ms.back();
  state.counters["allocs_first_1000_frames"] = double(firstThousand);
  state.counters["allocs_per_frame"] = double(allocations) / kFrames;
  state.counters["objects"] = double(rt->allObjects().size());
  state.counters["texts_set_per_frame"] = double(texts) / kFrames;
  state.counters["casts_per_frame"] = double(casts) / kFrames;
  state.SetLabel(castLabel());
  rt.reset();
  std::filesystem::remove_all(save);
}

}  // namespace

BENCHMARK(BM_CityFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
