// Delayed calls by name through the runtime, with 10^3 and 10^6 calls already pending (one per
// component, far in the future):
// - the warm pattern: one component schedules a call and cancels it again;
// - cancelling calls pending since the start, each on a different component (cold in the caches),
//   beside the floor of any such cancel: a cold read of the component and one hash lookup. Both go
//   one at a time, a fence between operations, as a script cancels among its other work: a run of
//   independent lookups would overlap their cache misses, which no single cancel can;
// - a frame in which one call falls due, and a frame in which nothing is due.
// Each checks the pending count it should leave behind.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <numeric>
#include <random>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "engine/core/FlatMap.h"
#include "engine/core/Runtime.h"

namespace {

constexpr double kFar = 1e9;  // seconds: never falls due while benchmarking
constexpr std::size_t kBatch = 1000;

class Caller : public eng::Component {
 public:
  long calls = 0;
  static void reflect(eng::ClassBuilder<Caller>& b) { b.op("Ring", &Caller::Ring); }
  void Ring() { ++calls; }
};

struct World {
  std::unique_ptr<eng::Runtime> rt;
  std::vector<Caller*> waiting;  // each with one call pending since the start
  Caller* spare = nullptr;       // none pending
};

World build(long pending) {
  World w;
  eng::RuntimeConfig config;
  config.echoLog = false;
  w.rt = std::make_unique<eng::Runtime>(config);
  w.rt->registry().add<Caller>("Caller");
  for (long i = 0; i < pending; ++i) {
    auto& c = w.rt->createObject("Waiting").addComponent<Caller>();
    c.invoke("Ring", kFar);
    w.waiting.push_back(&c);
  }
  w.spare = &w.rt->createObject("Spare").addComponent<Caller>();
  // Visit the waiting components in an order unrelated to where they sit in memory.
  std::shuffle(w.waiting.begin(), w.waiting.end(), std::mt19937_64(7));
  w.rt->frame(1.0 / 60.0);
  return w;
}

void checkPending(benchmark::State& state, const World& w, std::size_t expected) {
  if (w.rt->pendingInvokes() != expected) state.SkipWithError("the pending count is off");
}

void BM_InvokeThenCancel(benchmark::State& state) {
  World w = build(state.range(0));
  for (auto _ : state) {
    w.spare->invoke("Ring", 5.0);
    w.spare->cancelInvoke("Ring");
  }
  checkPending(state, w, w.waiting.size());
}

// A batch of cancels of distinct components; the same calls are scheduled again untimed.
template <class Timed>
void coldBatches(benchmark::State& state, World& w, Timed timed) {
  std::size_t cursor = 0;
  for (auto _ : state) {
    const std::size_t first = cursor;
    for (std::size_t i = 0; i < kBatch; ++i) {
      timed(*w.waiting[(first + i) % w.waiting.size()]);
#if defined(__x86_64__) || defined(__i386__)
      _mm_lfence();
#endif
    }
    state.PauseTiming();
    for (std::size_t i = 0; i < kBatch; ++i) {
      Caller& c = *w.waiting[(first + i) % w.waiting.size()];
      if (!c.isInvoking("Ring")) c.invoke("Ring", kFar);
    }
    cursor = (first + kBatch) % w.waiting.size();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(kBatch));
}

void BM_CancelPendingSinceStart(benchmark::State& state) {
  World w = build(state.range(0));
  coldBatches(state, w, [](Caller& c) { c.cancelInvoke("Ring"); });
  checkPending(state, w, w.waiting.size());
}

struct HandleHash {
  std::size_t operator()(std::uint64_t h) const { return std::size_t(h * 0x9e3779b97f4a7c15ull >> 17); }
};

void BM_ColdReadAndOneLookup(benchmark::State& state) {
  World w = build(state.range(0));
  eng::FlatMap<std::uint64_t, std::uint32_t, HandleHash> map;
  for (Caller* c : w.waiting) map.tryEmplace(c->handle().packed(), 1);
  std::uint64_t found = 0;
  coldBatches(state, w, [&](Caller& c) {
    if (const std::uint32_t* v = map.find(c.handle().packed())) found += *v;
  });
  benchmark::DoNotOptimize(found);
  if (found != std::uint64_t(state.iterations()) * kBatch) state.SkipWithError("a lookup missed");
}

void BM_FrameFiringOneCall(benchmark::State& state) {
  World w = build(state.range(0));
  for (auto _ : state) {
    w.spare->invoke("Ring", 0.0);
    w.rt->frame(1.0 / 60.0);
  }
  if (w.spare->calls != long(state.iterations())) state.SkipWithError("a due call did not fire");
  checkPending(state, w, w.waiting.size());
}

void BM_FrameWithNothingDue(benchmark::State& state) {
  World w = build(state.range(0));
  for (auto _ : state) w.rt->frame(1.0 / 60.0);
  checkPending(state, w, w.waiting.size());
}

}  // namespace

BENCHMARK(BM_InvokeThenCancel)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_CancelPendingSinceStart)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_ColdReadAndOneLookup)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_FrameFiringOneCall)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_FrameWithNothingDue)->Arg(1000)->Arg(1000000);
