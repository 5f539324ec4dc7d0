// One frame of 100 and 1,000 animators playing a looping state, with and without curves (a
// position, an Euler angle and a light's intensity each), so what the curves cost shows beside
// what the state machine alone costs.
#include <benchmark/benchmark.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "engine/EngineModules.h"
#include "engine/core/Runtime.h"
#include "engine/scene/SceneManager.h"

namespace {

std::unique_ptr<eng::Runtime> build(int animators, bool curves) {
  eng::RuntimeConfig config;
  config.echoLog = false;
  auto rt = std::make_unique<eng::Runtime>(config);
  eng::installEngine(*rt);
  nlohmann::json state = {{"length", 2.0}, {"loop", true}};
  if (curves)
    state["curves"] = {
        {{"property", "position"}, {"keys", {{0, {0, 0, 0}}, {1, {0, 1, 0}}, {2, {0, 0, 0}}}}},
        {{"path", "Arm"}, {"property", "euler"}, {"keys", {{0, {0, 0, 0}}, {2, {0, 360, 0}}}}},
        {{"path", "Arm"}, {"component", "Light"}, {"field", "intensity"}, {"keys", {{0, 0}, {1, 2}, {2, 0}}}}};
  rt->assets().setData({{"controllers", {{"Sway", {{"default", "Sway"}, {"states", {{"Sway", state}}}}}}}});
  nlohmann::json objects = nlohmann::json::array();
  for (int i = 0; i < animators; ++i)
    objects.push_back({{"name", "Item" + std::to_string(i)},
                       {"components", {{{"type", "Animator"}, {"controller", "Sway"}}}},
                       {"children", {{{"name", "Arm"}, {"components", {{{"type", "Light"}}}}}}}});
  rt->scenes().loadFromJson("Bench", {{"objects", objects}}, false);
  rt->frame(1.0 / 60.0);
  return rt;
}

void frame(benchmark::State& st, bool curves) {
  auto rt = build(int(st.range(0)), curves);
  for (auto _ : st) rt->frame(1.0 / 60.0);
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_FrameOfAnimatorsWithCurves(benchmark::State& st) { frame(st, true); }
void BM_FrameOfAnimatorsWithoutCurves(benchmark::State& st) { frame(st, false); }

}  // namespace

BENCHMARK(BM_FrameOfAnimatorsWithCurves)->Arg(100)->Arg(1000);
BENCHMARK(BM_FrameOfAnimatorsWithoutCurves)->Arg(100)->Arg(1000);
