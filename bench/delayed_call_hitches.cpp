// The worst single operation on the delayed calls, not the mean: a crowd of 250,000 components with
// four calls each pending (10^6 in all, falling due over 1,000 s of game time, each call scheduling
// itself again when it fires), and a million operations, one after another, each timed on its own:
// a schedule (one more call of a component), a cancel by name (which drops those two calls), a
// frame at 60 frames a second (about 17 calls fall due in each), and a frame in which an object
// with its component and calls is destroyed (the objects sit in groups of 250). Reported: the
// maximum, p99.99 and median of each kind, in µs of the thread's CPU time (the goal's figure), and
// the maximum and p99.99 by the wall clock, which on a shared machine also holds the times the
// thread was not running at all.
//
// Beside it, scheduling while the queue grows past a million calls (no single schedule may pay
// for the growth), and bulk cancel: one component with a pile of 10^3 or 10^6 calls of one name,
// all dropped by one cancel; the figure is the time per dropped call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <time.h>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/TimerQueue.h"

namespace {

constexpr double kWindow = 1000.0;  // seconds of game time over which pending calls fall due
constexpr double kFrame = 1.0 / 60.0;
constexpr std::size_t kCrowd = 250'000;
constexpr std::size_t kGroups = 1000;  // the crowd's objects sit under these, as a scene groups its parts
constexpr std::size_t kRounds = 250'000;  // four timed operations each
const char* const kOps[] = {"A", "B", "C", "D"};

std::mt19937_64 g_rng(7);
double ahead() { return std::uniform_real_distribution<double>(0.0, kWindow)(g_rng); }

class Crowd : public eng::Component {
 public:
  static void reflect(eng::ClassBuilder<Crowd>& b) {
    b.op("A", &Crowd::A);
    b.op("B", &Crowd::B);
    b.op("C", &Crowd::C);
    b.op("D", &Crowd::D);
  }
  void A() { invoke("A", ahead()); }
  void B() { invoke("B", ahead()); }
  void C() { invoke("C", ahead()); }
  void D() { invoke("D", ahead()); }
};

std::unique_ptr<eng::Runtime> makeRuntime() {
  eng::RuntimeConfig config;
  config.echoLog = false;
  auto rt = std::make_unique<eng::Runtime>(config);
  rt->registry().add<Crowd>("Crowd");
  return rt;
}

Crowd& newMember(eng::Runtime& rt, eng::SceneObject& group) {
  auto& c = rt.createObject("Member", &group).addComponent<Crowd>();
  for (const char* op : kOps) c.invoke(op, ahead());
  return c;
}

double cpuMicros() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

struct Stamp {
  std::chrono::steady_clock::time_point wall;
  double cpu;
  static Stamp now() { return {std::chrono::steady_clock::now(), cpuMicros()}; }
};

struct Samples {
  std::vector<double> cpu, wall;
  void add(const Stamp& a, const Stamp& b) {
    cpu.push_back(b.cpu - a.cpu);
    wall.push_back(std::chrono::duration<double, std::micro>(b.wall - a.wall).count());
  }
  static double at(const std::vector<double>& v, double q) { return v[std::size_t(double(v.size() - 1) * q)]; }
  void report(benchmark::State& state, const std::string& kind) {
    std::sort(cpu.begin(), cpu.end());
    std::sort(wall.begin(), wall.end());
    state.counters[kind + "_max_us"] = cpu.back();
    state.counters[kind + "_p9999_us"] = at(cpu, 0.9999);
    state.counters[kind + "_p50_us"] = at(cpu, 0.5);
    state.counters[kind + "_wall_max_us"] = wall.back();
    state.counters[kind + "_wall_p9999_us"] = at(wall, 0.9999);
    // How many of them passed the goal's 100 µs: a handful on a loaded machine is its noise.
    state.counters[kind + "_over_100us"] =
        double(cpu.end() - std::upper_bound(cpu.begin(), cpu.end(), 100.0));
  }
};

void BM_DelayedCallHitches(benchmark::State& state) {
  auto rt = makeRuntime();
  std::vector<eng::SceneObject*> groups;
  for (std::size_t i = 0; i < kGroups; ++i) groups.push_back(&rt->createObject("Group"));
  std::vector<Crowd*> crowd;
  crowd.reserve(kCrowd);
  for (std::size_t i = 0; i < kCrowd; ++i) crowd.push_back(&newMember(*rt, *groups[i % kGroups]));
  // The first update, late update and fixed step over a new crowd learn which of them its class
  // leaves empty (a cost of loading the crowd, the same with no call pending): all before timing.
  for (int i = 0; i < 3; ++i) rt->frame(kFrame);
  Samples schedule, cancel, frame, destruction;
  for (Samples* s : {&schedule, &cancel, &frame, &destruction}) {
    s->cpu.reserve(kRounds);
    s->wall.reserve(kRounds);
  }
  std::uniform_int_distribution<std::size_t> member(0, kCrowd - 1);
  std::uniform_int_distribution<int> opOf(0, 3);
  for (auto _ : state) {
    for (std::size_t round = 0; round < kRounds; ++round) {
      Crowd& a = *crowd[member(g_rng)];
      const char* op = kOps[opOf(g_rng)];
      const double delay = ahead();
      Stamp t0 = Stamp::now();
      a.invoke(op, delay);
      Stamp t1 = Stamp::now();
      schedule.add(t0, t1);

      // The same component drops both calls of that name, and asks one again: ten to the sixth
      // pending throughout, so no pool grows while it is timed.
      t0 = Stamp::now();
      a.cancelInvoke(op);
      t1 = Stamp::now();
      cancel.add(t0, t1);
      a.invoke(op, ahead());

      t0 = Stamp::now();
      rt->frame(kFrame);
      t1 = Stamp::now();
      frame.add(t0, t1);

      Crowd*& gone = crowd[member(g_rng)];
      rt->destroy(gone->object());
      t0 = Stamp::now();
      rt->frame(kFrame);
      t1 = Stamp::now();
      destruction.add(t0, t1);
      gone = &newMember(*rt, *groups[round % kGroups]);
    }
  }
  schedule.report(state, "schedule");
  cancel.report(state, "cancel");
  frame.report(state, "frame");
  destruction.report(state, "destruction");
  state.counters["worst_us"] =
      std::max({schedule.cpu.back(), cancel.cpu.back(), frame.cpu.back(), destruction.cpu.back()});
  state.counters["pending"] = double(rt->pendingInvokes());
  if (rt->pendingInvokes() != kCrowd * 4) state.SkipWithError("the pending count is off");
}

class Pile : public eng::Component {
 public:
  static void reflect(eng::ClassBuilder<Pile>& b) { b.op("A", &Pile::A); }
  void A() {}
};

// A pile of n calls of one name on one component, dropped by one cancel; piled again untimed.
void BM_BulkCancel(benchmark::State& state) {
  const auto n = std::size_t(state.range(0));
  auto rt = makeRuntime();
  rt->registry().add<Pile>("Pile");
  auto& pile = rt->createObject("Pile").addComponent<Pile>();
  rt->frame(kFrame);
  for (auto _ : state) {
    state.PauseTiming();
    for (std::size_t i = 0; i < n; ++i) pile.invoke("A", ahead());
    state.ResumeTiming();
    pile.cancelInvoke("A");
  }
  if (rt->pendingInvokes() != 0) state.SkipWithError("calls were left");
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
}

// Calls of ever more components, up to 1.5 million pending, without one falling due: the worst
// single schedule while the queue's key map, node pool and heaps grow on the way past a million.
void BM_ScheduleWhileGrowing(benchmark::State& state) {
  constexpr std::size_t kKeys = 1'500'000;
  Samples schedule;
  schedule.cpu.reserve(kKeys);
  schedule.wall.reserve(kKeys);
  for (auto _ : state) {
    eng::TimerQueue q;
    for (std::size_t i = 0; i < kKeys; ++i) {
      const double due = 1.0 + ahead();
      const Stamp t0 = Stamp::now();
      q.schedule(due, 0, eng::TimerKey{i, 0});
      const Stamp t1 = Stamp::now();
      schedule.add(t0, t1);
    }
    if (q.size() != kKeys) state.SkipWithError("the pending count is off");
  }
  schedule.report(state, "schedule");
}

}  // namespace

BENCHMARK(BM_ScheduleWhileGrowing)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DelayedCallHitches)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkCancel)->Arg(1000)->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulkCancel)->Arg(1000000)->Iterations(10)->Unit(benchmark::kMicrosecond);
