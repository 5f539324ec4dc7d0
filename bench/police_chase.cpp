// A police chase at 50 physics steps per second for 60 s of game time, with the target inside 14 m
// (an arrest call requested every step) and beyond 30 m (a give-up call every step), side by side.
// Each iteration is one whole chase; the counters give the most delayed calls pending at once
// against the bound the rules imply: one call per step for the arrest's 25 s or the give-up's 20 s,
// plus the step on which the first falls due and the stand-down call an arrest asks for.
// The cancel case times the one step that drops a full pile of arrest calls by name.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/EngineModules.h"
#include "engine/core/Runtime.h"
#include "engine/scene/SceneManager.h"
#include "game/GameModules.h"

namespace {

using json = nlohmann::json;

constexpr double kStep = 0.02;  // one physics step per frame
constexpr int kStepsPerSecond = 50;
constexpr int kChaseFrames = 60 * kStepsPerSecond;

json sceneJson(float targetZ) {
  const json police = {
      {"name", "Police"},
      {"components",
       {{{"type", "Rigidbody"}, {"useGravity", false}},
        {{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {6, 6, 6}}},
        {{"type", "DistanceDespawn"}, {"distance", 1e6}},
        {{"type", "CopVsCar"}, {"speed", 0}, {"migalkeq", "Lights"}, {"PoliceSound", "Siren"}, {"PoliceActionMusic", "Music"}}}}};
  return {{"objects",
           {police,
            {{"name", "Lights"}},
            {{"name", "Siren"}, {"components", {{{"type", "AudioSource"}}}}},
            {{"name", "Music"}, {"components", {{{"type", "AudioSource"}}, {{"type", "Animator"}}}}},
            {{"name", "Target"}, {"tag", "MardPolice"}, {"position", {0, 0, targetZ}}}}}};
}

std::unique_ptr<eng::Runtime> chaseScene(float targetZ) {
  eng::RuntimeConfig config;
  config.echoLog = false;
  auto rt = std::make_unique<eng::Runtime>(config);
  eng::installEngine(*rt);
  game::installGame(*rt);
  rt->scenes().loadFromJson("Chase", sceneJson(targetZ));
  return rt;
}

void BM_Chase(benchmark::State& state) {
  const float targetZ = float(state.range(0));
  const double bound = (targetZ < 14 ? 25 : 20) * kStepsPerSecond + 2;
  std::size_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto rt = chaseScene(targetZ);
    state.ResumeTiming();
    for (int i = 0; i < kChaseFrames; ++i) {
      rt->frame(kStep);
      peak = std::max(peak, rt->pendingInvokes());
    }
    state.PauseTiming();
    rt.reset();
    state.ResumeTiming();
  }
  if (double(peak) > bound) state.SkipWithError("more delayed calls pending than the chase rules allow");
  state.counters["peak pending"] = double(peak);
  state.counters["bound"] = bound;
  state.counters["frames/s"] = benchmark::Counter(double(kChaseFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Target 10 m away (arrests pile up) and 40 m away (give-ups pile up).
BENCHMARK(BM_Chase)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_CancelArrestsByName(benchmark::State& state) {
  std::size_t left = 0, piled = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto rt = chaseScene(10);
    for (int i = 0; i < 24 * kStepsPerSecond; ++i) rt->frame(kStep);
    piled = rt->pendingInvokes();
    rt->findPath("Target")->setPosition({0, 0, 40});
    state.ResumeTiming();
    rt->frame(kStep);  // the step beyond 30 m
    state.PauseTiming();
    left = rt->pendingInvokes();
    rt.reset();
    state.ResumeTiming();
  }
  // What stays is the one give-up call of that step.
  if (left != 1) state.SkipWithError("a cancel by name left arrest calls pending");
  state.counters["piled up"] = double(piled);
  state.counters["left"] = double(left);
}

// A fixed count: the cancel itself is over in microseconds, while each iteration sets up a 24 s chase
// untimed, which the library would otherwise repeat for minutes.
BENCHMARK(BM_CancelArrestsByName)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
