// Delayed-call queue costs with 10^2, 10^4 and 10^6 calls already pending: all on one key (a
// component spamming the same call) or one key per call (a crowd of components each waiting once).
// Batched cases time a batch of up to 1000 operations and restore the pending set untimed, so the
// queue stays near its nominal size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/TimerQueue.h"

namespace {

using eng::TimerId;
using eng::TimerKey;
using eng::TimerQueue;

enum class Keys { One, Many };

constexpr std::size_t kMaxBatch = 1000;
constexpr double kNever = std::numeric_limits<double>::infinity();

struct Rng {
  std::uint64_t s = 0x2545f4914f6cdd1dull;
  std::uint64_t next() {
    s += 0x9e3779b97f4a7c15ull;
    std::uint64_t z = s;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  double due() { return double(next() % 1'000'000) / 1000.0; }  // 0 .. 1000 s
};

TimerKey keyFor(Keys keys, std::size_t i) {
  // Many keys: four operation names per owner, so owners hold several timers as in a real scene.
  return keys == Keys::One ? TimerKey{1, 1} : TimerKey{std::uint64_t(i / 4), std::uint32_t(i % 4)};
}

void fill(TimerQueue& q, Rng& rng, Keys keys, std::size_t n, double repeat = 0) {
  for (std::size_t i = 0; i < n; ++i) q.schedule(rng.due(), repeat, keyFor(keys, i));
}

std::size_t batchFor(std::size_t n) { return std::min(n, kMaxBatch); }

void BM_Schedule(benchmark::State& state, Keys keys) {
  const auto n = std::size_t(state.range(0));
  const std::size_t batch = batchFor(n);
  TimerQueue q;
  Rng rng;
  fill(q, rng, keys, n);
  std::vector<TimerId> ids(batch);
  for (auto _ : state) {
    for (std::size_t i = 0; i < batch; ++i) ids[i] = q.schedule(rng.due(), 0, keyFor(keys, n + i));
    state.PauseTiming();
    for (TimerId id : ids) q.cancelId(id);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(batch));
}

// One-shot firing: pops the earliest batch, then puts the same number back at random times.
void BM_FireOnce(benchmark::State& state, Keys keys) {
  const auto n = std::size_t(state.range(0));
  const std::size_t batch = batchFor(n);
  TimerQueue q;
  Rng rng;
  fill(q, rng, keys, n);
  std::vector<TimerKey> fired(batch);
  for (auto _ : state) {
    for (std::size_t i = 0; i < batch; ++i) fired[i] = q.popDue(kNever)->key;
    state.PauseTiming();
    for (const TimerKey& k : fired) q.schedule(rng.due(), 0, k);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(batch));
}

// Repeating timers fire and re-arm in place, so the queue holds exactly n throughout.
void BM_FireRepeating(benchmark::State& state, Keys keys) {
  const auto n = std::size_t(state.range(0));
  TimerQueue q;
  Rng rng;
  for (std::size_t i = 0; i < n; ++i) q.schedule(rng.due(), 1.0 + double(rng.next() % 100), keyFor(keys, i));
  for (auto _ : state) benchmark::DoNotOptimize(q.popDue(kNever));
  state.SetItemsProcessed(std::int64_t(state.iterations()));
}

// Time moving on at 60 frames a second, the n timers spread over a window that brings about one
// due per frame, each call fired scheduled again somewhere in the window: a crowd of scripts
// re-invoking themselves. The cost per call fired includes moving timers down the wheel.
void BM_FireAsTimePasses(benchmark::State& state, Keys keys) {
  const auto n = std::size_t(state.range(0));
  const double window = double(n) / 60.0;
  auto ahead = [&](Rng& rng) { return double(rng.next() % 1'000'000) / 1'000'000.0 * window; };
  TimerQueue q;
  Rng rng;
  for (std::size_t i = 0; i < n; ++i) q.schedule(ahead(rng), 0, keyFor(keys, i));
  double now = 0;
  std::int64_t fired = 0;
  for (auto _ : state) {
    now += 1.0 / 60.0;
    while (auto t = q.popDue(now)) {
      q.schedule(now + ahead(rng), 0, t->key);
      ++fired;
    }
  }
  if (q.size() != n) state.SkipWithError("the pending count is off");
  state.SetItemsProcessed(fired);
}

// One key holding all n timers: a single cancel drops the whole pile.
void BM_CancelOneKey(benchmark::State& state) {
  const auto n = std::size_t(state.range(0));
  TimerQueue q;
  Rng rng;
  fill(q, rng, Keys::One, n);
  for (auto _ : state) {
    benchmark::DoNotOptimize(q.cancel(keyFor(Keys::One, 0)));
    state.PauseTiming();
    fill(q, rng, Keys::One, n);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
}

// One timer per key: each cancel drops one timer out of a large queue.
void BM_CancelManyKeys(benchmark::State& state) {
  const auto n = std::size_t(state.range(0));
  const std::size_t batch = batchFor(n);
  TimerQueue q;
  Rng rng;
  fill(q, rng, Keys::Many, n);
  std::size_t cursor = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < batch; ++i) benchmark::DoNotOptimize(q.cancel(keyFor(Keys::Many, (cursor + i) % n)));
    state.PauseTiming();
    for (std::size_t i = 0; i < batch; ++i) q.schedule(rng.due(), 0, keyFor(Keys::Many, (cursor + i) % n));
    cursor = (cursor + batch) % n;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(batch));
}

BENCHMARK_CAPTURE(BM_Schedule, one_key, Keys::One)->Arg(100)->Arg(10000)->Arg(1000000);
BENCHMARK_CAPTURE(BM_Schedule, many_keys, Keys::Many)->Arg(100)->Arg(10000)->Arg(1000000);
BENCHMARK_CAPTURE(BM_FireOnce, one_key, Keys::One)->Arg(100)->Arg(10000)->Arg(1000000);
BENCHMARK_CAPTURE(BM_FireOnce, many_keys, Keys::Many)->Arg(100)->Arg(10000)->Arg(1000000);
BENCHMARK_CAPTURE(BM_FireRepeating, one_key, Keys::One)->Arg(100)->Arg(10000)->Arg(1000000);
BENCHMARK_CAPTURE(BM_FireRepeating, many_keys, Keys::Many)->Arg(100)->Arg(10000)->Arg(1000000);
BENCHMARK_CAPTURE(BM_FireAsTimePasses, one_key, Keys::One)->Arg(100)->Arg(10000)->Arg(1000000);
BENCHMARK_CAPTURE(BM_FireAsTimePasses, many_keys, Keys::Many)->Arg(100)->Arg(10000)->Arg(1000000);
// A key's pile is cancelled in one step whatever its size, so the library would run it millions
// of times, each refilled with the timer paused: fixed counts keep the refills to seconds.
BENCHMARK(BM_CancelOneKey)->Arg(100)->Iterations(20000);
BENCHMARK(BM_CancelOneKey)->Arg(10000)->Iterations(2000);
BENCHMARK(BM_CancelOneKey)->Arg(1000000)->Iterations(10);
BENCHMARK(BM_CancelManyKeys)->Arg(100)->Arg(10000)->Arg(1000000);

}  // namespace
