// A frame of the bare runtime over 1,000 and 100,000 components that each update, beside a
// hand-written loop making the same virtual call over a contiguous array of pointers to the same
// components, and one over as many components of the class stored side by side;
// and the same frame with 100,000 more components that have no per-frame hook at all, which should
// cost nothing extra. Each run checks that every updating component was called once per frame.
// Also componentsOf, which the window client calls for several classes each frame: ten components
// of a class among 1,000 and 100,000 objects should cost the same.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"

namespace {

class Ticker : public eng::Component {
 public:
  long ticks = 0;

 protected:
  void update() override { ++ticks; }
};

class Idle : public eng::Component {};

struct World {
  std::unique_ptr<eng::Runtime> rt;
  std::vector<Ticker*> tickers;
};

World build(long tickers, long idle) {
  World w;
  eng::RuntimeConfig config;
  config.echoLog = false;
  w.rt = std::make_unique<eng::Runtime>(config);
  w.rt->registry().add<Ticker>("Ticker");
  w.rt->registry().add<Idle>("Idle");
  // The idle ones come after, so the updating ones lie in memory as they do without them and only
  // what the runtime does with the idle ones shows.
  for (long i = 0; i < tickers; ++i)
    w.tickers.push_back(&w.rt->createObject("Item" + std::to_string(i)).addComponent<Ticker>());
  for (long i = 0; i < idle; ++i) w.rt->createObject("Idle" + std::to_string(i)).addComponent<Idle>();
  w.rt->frame(1.0 / 60.0);  // start calls, and the first pass that learns which hooks are used
  for (Ticker* t : w.tickers) t->ticks = 0;
  return w;
}

// The hand-written loop and the runtime's frame walk the very same components: worlds are built
// once per process and shared, so where the heap put the objects (which moves the figures by up to
// 2x from one build to the next) is the same on both sides.
World& world(long tickers, long idle) {
  static std::map<std::pair<long, long>, World> worlds;
  auto [at, made] = worlds.try_emplace({tickers, idle});
  if (made) at->second = build(tickers, idle);
  for (Ticker* t : at->second.tickers) t->ticks = 0;
  return at->second;
}

bool everyTick(benchmark::State& state, const World& w) {
  for (const Ticker* t : w.tickers)
    if (t->ticks != long(state.iterations())) {
      state.SkipWithError("an updating component missed a call or got one twice");
      return false;
    }
  return true;
}

void BM_HandWrittenUpdateLoop(benchmark::State& state) {
  World& w = world(state.range(0), 0);
  std::vector<eng::Component*> array(w.tickers.begin(), w.tickers.end());
  for (auto _ : state)
    for (eng::Component* c : array) eng::LifecycleAccess::update(*c);
  everyTick(state, w);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The floor a per-class store would reach: the same number of components of the class, side by side
// in one array in creation order (not attached to objects), each given the same virtual call through
// a pointer as the other loop does, so only where the components live differs.
void BM_HandWrittenLoopOverContiguous(benchmark::State& state) {
  std::vector<Ticker> tickers(std::size_t(state.range(0)));
  std::vector<eng::Component*> array;
  for (Ticker& t : tickers) array.push_back(&t);
  for (auto _ : state)
    for (eng::Component* c : array) eng::LifecycleAccess::update(*c);
  for (const Ticker& t : tickers)
    if (t.ticks != long(state.iterations())) {
      state.SkipWithError("a component in the array missed a call or got one twice");
      return;
    }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Time scale 0: no fixed steps, so the frame is the update and late passes, timers and routines.
void frame(benchmark::State& state, long idle) {
  World& w = world(state.range(0), idle);
  w.rt->time().setTimeScale(0.0f);
  for (auto _ : state) w.rt->frame(1.0 / 60.0);
  everyTick(state, w);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RuntimeFrameOfUpdaters(benchmark::State& state) { frame(state, 0); }
void BM_RuntimeFrameOfUpdatersAmongIdle(benchmark::State& state) { frame(state, 100000); }

class Marker : public eng::Component {};

void BM_ComponentsOfTenAmongObjects(benchmark::State& state) {
  World w = build(0, state.range(0));
  w.rt->registry().add<Marker>("Marker");
  for (long i = 0; i < 10; ++i) w.rt->createObject("Marked" + std::to_string(i)).addComponent<Marker>();
  std::size_t found = 0;
  for (auto _ : state) {
    auto markers = w.rt->componentsOf<Marker>();
    found = markers.size();
    benchmark::DoNotOptimize(markers.data());
  }
  if (found != 10) state.SkipWithError("componentsOf missed a component or found a stranger");
}

}  // namespace

BENCHMARK(BM_ComponentsOfTenAmongObjects)->Arg(1000)->Arg(100000);
BENCHMARK(BM_HandWrittenUpdateLoop)->Arg(1000)->Arg(100000);
BENCHMARK(BM_HandWrittenLoopOverContiguous)->Arg(100000);
BENCHMARK(BM_RuntimeFrameOfUpdaters)->Arg(1000)->Arg(100000);
BENCHMARK(BM_RuntimeFrameOfUpdatersAmongIdle)->Arg(100000);
