// The City copied on a grid, a benchmark world that is generated here and never shipped: the
// shipped scene stays as it is in the first cell, and every further cell holds its own copy of the
// streets, buildings, waypoints and vehicles (police included), its fragments taken in and its
// references pointed at its own copy. The player, cameras and canvases stay single.
//
// BM_CityGrid/N: N cells (1, 4, 16), the full frame including the physics solve at the median and
// p99, and that median per object and per collider (the copied part holds more colliders per object
// than the single canvases do, so the two bracket linear cost); the solve's median per body and the
// rest of the frame's median per object, which split the two; and the time of the scripts' ray and
// sweep queries, which balanced query trees keep near the log of the world.
// BM_CityTenfold: ten times the shipped City's objects (twenty cells) with traffic kept at 200 moving cars on every cell's routes, the full
// frame at p99.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineModules.h"
#include "engine/core/Runtime.h"
#include "engine/kits/Traffic.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneManager.h"
#include "game/GameModules.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const fs::path kData = fs::path(CITYGAME_SOURCE_DIR) / "data";
constexpr float kCellSpacing = 2000.0f;  // past the City's extent (its downtown ends near x 1240, z 1100)
const char* const kCopiedRoots[] = {"World", "Vehicles", "Story", "Ambience"};

json readJson(const fs::path& p) {
  std::ifstream in(p);
  return json::parse(in);
}

// Fragments become plain children, so a copy can have its references rewritten.
void inlineIncludes(json& o) {
  if (o.contains("children"))
    for (json& c : o["children"]) inlineIncludes(c);
  if (o.contains("include")) {
    json frag = readJson(kData / "parts" / (o["include"].get<std::string>() + ".json"));
    o.erase("include");
    for (json& c : frag["objects"]) {
      inlineIncludes(c);
      o["children"].push_back(c);
    }
  }
}

bool isCopiedPath(const std::string& s) {
  for (const char* root : kCopiedRoots) {
    const std::string r(root);
    if (s == r || s.rfind(r + "/", 0) == 0) return true;
  }
  return false;
}

// Every reference into a copied root, as a string or as {"object": path}, gets the cell's prefix.
void rewriteRefs(json& v, const std::string& prefix) {
  if (v.is_string()) {
    if (isCopiedPath(v.get<std::string>())) v = prefix + v.get<std::string>();
  } else if (v.is_array()) {
    for (json& e : v) rewriteRefs(e, prefix);
  } else if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it)
      if (it.key() != "type" && it.key() != "name") rewriteRefs(it.value(), prefix);
  }
}

void rewriteObject(json& o, const std::string& prefix) {
  if (o.contains("components"))
    for (json& c : o["components"]) rewriteRefs(c, prefix);
  if (o.contains("children"))
    for (json& c : o["children"]) rewriteObject(c, prefix);
}

std::string cellName(int i) { return "Cell " + std::to_string(i); }

// Writes a data folder (the shipped one copied, the generated City in place of its own) and
// returns it; `label` names the folder.
fs::path generate(const std::string& label, int cells, int maxCars) {
  const fs::path dir = fs::temp_directory_path() / ("citygame-bench-grid-" + label);
  fs::remove_all(dir);
  // Copied, not linked: the runtime reads nothing that leads outside its data folder. The generated
  // world takes the City's place, so the build list and the other scenes' doors hold.
  fs::create_directories(dir);
  fs::copy(kData, dir / "data", fs::copy_options::recursive | fs::copy_options::overwrite_existing);

  json city = readJson(kData / "scenes" / "City.json");
  std::vector<json> originals;
  for (json& o : city["objects"])
    for (const char* root : kCopiedRoots)
      if (o["name"] == root) {
        json copy = o;
        inlineIncludes(copy);
        originals.push_back(copy);
      }
  const int side = int(std::ceil(std::sqrt(double(cells))));
  for (int i = 1; i < cells; ++i) {
    json cell = {{"name", cellName(i)},
                 {"position", {float(i % side) * kCellSpacing, 0.0f, float(i / side) * kCellSpacing}},
                 {"children", json::array()}};
    for (json copy : originals) {
      rewriteObject(copy, cellName(i) + "/");
      cell["children"].push_back(std::move(copy));
    }
    city["objects"].push_back(std::move(cell));
  }
  if (maxCars > 0) {
    for (json& o : city["objects"]) {
      if (o["name"] != "Traffic") continue;
      json paths = json::array();
      for (int i = 0; i < cells; ++i)
        for (const char* route : {"Route 0", "Route 1"})
          paths.push_back((i == 0 ? std::string() : cellName(i) + "/") + "World/Traffic Routes/" + route);
      o["components"][0]["vehicleTemplates"] = {"NewCar", "FreeCar", "Lambargini"};
      o["components"][0]["vehiclePaths"] = paths;
      o["components"][0]["spawnInterval"] = 0;
    }
  }
  // The City's mesh serves the first cell; the copies' police find no mesh of their own.
  std::ofstream(dir / "data" / "scenes" / "City.json") << city.dump(1);
  return dir;
}

struct Run {
  std::unique_ptr<eng::Runtime> rt;
  fs::path dir;
  ~Run() {
    rt.reset();
    fs::remove_all(dir);
  }
};

bool start(Run& run, benchmark::State& state, const std::string& scene, int cells, int maxCars) {
  run.dir = generate(scene, cells, maxCars);
  eng::RuntimeConfig config;
  config.dataDir = run.dir / "data";
  config.saveDir = run.dir / "save";
  config.echoLog = std::getenv("CITYGAME_BENCH_LOG") != nullptr;
  run.rt = std::make_unique<eng::Runtime>(config);
  eng::installEngine(*run.rt);
  game::installGame(*run.rt);
  if (!run.rt->scenes().loadNow("City")) {
    state.SkipWithError(("the generated " + scene + " does not load").c_str());
    return false;
  }
  return true;
}

constexpr int kWarmFrames = 600;
constexpr int kFrames = 2000;

struct Frames {
  std::vector<double> ms, solveMs, restMs;  // restMs: each frame less its solve
};

Frames measure(eng::Runtime& rt, benchmark::State& state) {
  eng::PhysicsWorld* physics = eng::PhysicsWorld::of(rt);
  Frames f;
  f.ms.reserve(kFrames);
  f.solveMs.reserve(kFrames);
  f.restMs.reserve(kFrames);
  for (auto _ : state) {
    for (int i = 0; i < kFrames; ++i) {
      const double solveBefore = physics->costs().solveSeconds;
      const auto t0 = std::chrono::steady_clock::now();
      rt.frame(1.0 / 60.0);
      const auto t1 = std::chrono::steady_clock::now();
      f.ms.push_back(std::chrono::duration<double>(t1 - t0).count() * 1e3);
      f.solveMs.push_back((physics->costs().solveSeconds - solveBefore) * 1e3);
      f.restMs.push_back(f.ms.back() - f.solveMs.back());
    }
  }
  std::sort(f.ms.begin(), f.ms.end());
  std::sort(f.solveMs.begin(), f.solveMs.end());
  std::sort(f.restMs.begin(), f.restMs.end());
  state.counters["p50_ms"] = f.ms[f.ms.size() / 2];
  state.counters["p99_ms"] = f.ms[f.ms.size() * 99 / 100];
  state.counters["max_ms"] = f.ms.back();
  state.counters["solve_p50_ms"] = f.solveMs[f.solveMs.size() / 2];
  state.counters["objects"] = double(rt.allObjects().size());
  state.counters["bodies"] = double(physics->bodyCount());
  state.counters["colliders"] = double(physics->colliderCount());
  state.counters["p50_ns_per_object"] = f.ms[f.ms.size() / 2] * 1e6 / double(rt.allObjects().size());
  state.counters["p50_ns_per_collider"] = f.ms[f.ms.size() / 2] * 1e6 / double(physics->colliderCount());
  // The copies carry more bodies per object than the single part does: the solve is linear in bodies.
  state.counters["solve_p50_ns_per_body"] = f.solveMs[f.solveMs.size() / 2] * 1e6 / double(physics->bodyCount());
  state.counters["p50_ns_per_object_without_solve"] =
      f.restMs[f.restMs.size() / 2] * 1e6 / double(rt.allObjects().size());
  return f;
}

// The queries the City's scripts make, from where the player stands in the first cell: the feet's
// ground ray, an aircraft's 10 km altitude ray, and the camera's sphere cast; the median of batches.
void measureQueries(eng::Runtime& rt, benchmark::State& state) {
  eng::PhysicsWorld* physics = eng::PhysicsWorld::of(rt);
  const eng::Vec3 feet = rt.find("Player")->position();
  constexpr int kBatches = 31, kPerBatch = 200;
  auto median = [&](auto&& query) {
    std::vector<double> ns;
    eng::RaycastHit hit;
    int hits = 0;
    for (int b = 0; b < kBatches; ++b) {
      const auto t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < kPerBatch; ++i) hits += query(hit) ? 1 : 0;
      const auto t1 = std::chrono::steady_clock::now();
      ns.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / kPerBatch);
    }
    benchmark::DoNotOptimize(hits);
    std::sort(ns.begin(), ns.end());
    return ns[ns.size() / 2];
  };
  state.counters["ground_ray_ns"] = median([&](eng::RaycastHit& h) {
    return physics->raycast(feet + eng::Vec3(0, 0.1f, 0), eng::Vec3(0, -1, 0), 0.4f, h);
  });
  state.counters["altitude_ray_ns"] = median([&](eng::RaycastHit& h) {
    return physics->raycast(feet + eng::Vec3(0, 150.0f, 0), eng::Vec3(0, -1, 0), 10000.0f, h);
  });
  state.counters["camera_sweep_ns"] = median([&](eng::RaycastHit& h) {
    return physics->sphereCast(feet + eng::Vec3(0, 1.5f, 0), 0.3f, eng::Vec3(0, 0.3f, -1), 5.0f, h);
  });
}

void BM_CityGrid(benchmark::State& state) {
  const int cells = int(state.range(0));
  Run run;
  if (!start(run, state, "CityGrid" + std::to_string(cells), cells, 0)) return;
  for (int i = 0; i < kWarmFrames; ++i) run.rt->frame(1.0 / 60.0);
  measure(*run.rt, state);
  measureQueries(*run.rt, state);
}

// Twenty cells: the shipped City's objects ten times over, with the cars.
constexpr int kTenfoldCells = 20;

void BM_CityTenfold(benchmark::State& state) {
  constexpr int kCars = 200;
  Run run;
  if (!start(run, state, "CityTenfold", kTenfoldCells, kCars)) return;
  run.rt->frame(1.0 / 60.0);
  // The start-up quality setting lowers the traffic to a phone's few cars; this world keeps 200.
  auto* traffic = run.rt->findWithTag("AIContoller")->getComponent<eng::TrafficController>().get();
  traffic->maxVehicles = kCars;
  traffic->maxPedestrians = 0;
  for (int i = 0; i < kWarmFrames; ++i) run.rt->frame(1.0 / 60.0);
  measure(*run.rt, state);
  state.counters["cars"] = double(traffic->vehicleCount());
}

}  // namespace

BENCHMARK(BM_CityGrid)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CityTenfold)->Iterations(1)->Unit(benchmark::kMillisecond);
