// Finding an object by name and by tag among 100 and 100,000 objects (the one sought is made
// last, so a walk passes every other object first), and tearing down 10,000 to 640,000 root
// objects destroyed in one frame (past about 40,000 they no longer fit the caches, so linear growth
// shows between the two largest sizes).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>

#include "engine/core/Runtime.h"

namespace {

std::unique_ptr<eng::Runtime> runtime() {
  eng::RuntimeConfig config;
  config.echoLog = false;
  return std::make_unique<eng::Runtime>(config);
}

std::unique_ptr<eng::Runtime> crowd(long objects) {
  auto rt = runtime();
  for (long i = 0; i < objects; ++i) {
    eng::SceneObject& o = rt->createObject("Item" + std::to_string(i));
    o.setTag(i % 2 ? "Prop" : "Street");
  }
  // The sought one, last in the hierarchy.
  rt->createObject("Sought").setTag("Player");
  return rt;
}

void BM_FindByName(benchmark::State& state) {
  auto rt = crowd(state.range(0));
  for (auto _ : state)
    if (!rt->find("Sought")) state.SkipWithError("not found");
}

void BM_FindWithTag(benchmark::State& state) {
  auto rt = crowd(state.range(0));
  for (auto _ : state)
    if (!rt->findWithTag("Player")) state.SkipWithError("not found");
}

void BM_DestroyRoots(benchmark::State& state) {
  // The C library hands freed memory back to the kernel when the top of its heap is free, which
  // depends on where the setup's blocks landed, not on the teardown: with that off, both sizes time
  // the runtime's own work (the ratio otherwise swings between about 1.2x and 1.7x run to run).
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest it takes
  for (auto _ : state) {
    state.PauseTiming();
    auto rt = runtime();
    for (long i = 0; i < state.range(0); ++i) rt->createObject("Root");
    rt->createObject("Stays");
    eng::Scene& scene = *rt->activeScene();
    const auto roots = scene.roots();
    state.ResumeTiming();
    for (eng::SceneObject* r : roots)
      if (r->name() == "Root") rt->destroy(*r);
    rt->frame(1.0 / 60.0);
    state.PauseTiming();
    if (scene.roots().size() != 1) state.SkipWithError("roots left over");
    rt.reset();
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_FindByName)->Arg(100)->Arg(100000);
BENCHMARK(BM_FindWithTag)->Arg(100)->Arg(100000);
BENCHMARK(BM_DestroyRoots)->Arg(10000)->Arg(40000)->Arg(160000)->Arg(640000)->Unit(benchmark::kMillisecond);
