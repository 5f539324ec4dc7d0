// One physics step, trigger reports included, for scenes of 100, 1,000 and 10,000 colliders of
// which one in ten is a trigger. Half of the rest ride on dynamic bodies that drift through the
// grid, so trigger pairs start and end while the benchmark runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "engine/EngineModules.h"
#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace {

class Counter : public eng::Component {
 public:
  static inline long entries = 0;

 protected:
  void onTriggerEnter(eng::Collider&) override { ++entries; }
  void onTriggerExit(eng::Collider&) override { ++entries; }
};

struct Scene {
  std::unique_ptr<eng::Runtime> rt;
  eng::PhysicsWorld* world = nullptr;
};

Scene build(int colliders) {
  Scene s;
  eng::RuntimeConfig config;
  config.echoLog = false;
  s.rt = std::make_unique<eng::Runtime>(config);
  eng::installEngine(*s.rt);
  s.rt->registry().add<Counter>("Counter");
  eng::Runtime& rt = *s.rt;
  const int side = int(std::ceil(std::sqrt(double(colliders))));
  for (int i = 0; i < colliders; ++i) {
    eng::SceneObject& o = rt.createObject("Item" + std::to_string(i));
    o.setPosition({float(i % side) * 2.0f, 0.0f, float(i / side) * 2.0f});
    if (i % 10 == 0) {
      o.addComponent<eng::BoxCollider>().isTrigger = true;
      o.addComponent<Counter>();
    } else if (i % 2 == 1) {
      auto& rb = o.addComponent<eng::Rigidbody>();
      rb.useGravity = false;
      o.addComponent<eng::SphereCollider>().radius = 0.4f;
      const float a = float(rt.random().range(0.0f, 6.2831853f));
      rb.setVelocity({std::cos(a), 0.0f, std::sin(a)});
    } else {
      o.addComponent<eng::BoxCollider>().size = eng::Vec3(0.8f);
    }
  }
  s.world = eng::PhysicsWorld::of(rt);
  s.world->fixedStep(0.02f);  // puts everything into the world
  return s;
}

// trigger_share: the part of the step spent finding trigger overlaps, out of the whole step.
void BM_PhysicsStep(benchmark::State& state) {
  Scene s = build(int(state.range(0)));
  Counter::entries = 0;
  const double triggersBefore = s.world->costs().triggerSeconds;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) s.world->fixedStep(0.02f);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["colliders"] = double(s.world->colliderCount());
  state.counters["reports/step"] = benchmark::Counter(double(Counter::entries) / double(state.iterations()));
  state.counters["trigger_share"] = (s.world->costs().triggerSeconds - triggersBefore) / wall;
}

BENCHMARK(BM_PhysicsStep)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
