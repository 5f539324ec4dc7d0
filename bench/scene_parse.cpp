// Loading a scene from its file's bytes to its first frame, at up to a million objects: reading,
// parsing with the data checks, building, making live and one frame should all grow linearly. Beside
// it, parsing the same text with the JSON library's own checked form (a callback on every event),
// which rescans a container after each of its members and so grows with the square of the roots.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/EngineModules.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Runtime.h"
#include "engine/scene/SceneManager.h"

namespace {

std::string sceneText(long n) {
  std::string s = R"({"objects": [)";
  for (long i = 0; i < n; ++i) s += (i ? ", " : "") + std::string(R"({"name": "R)") + std::to_string(i) + R"(", "position": [1, 2, 3]})";
  return s + "]}";
}

void BM_LoadFromTheFilesBytesToTheFirstFrame(benchmark::State& state) {
  const long n = state.range(0);
  const auto dir = std::filesystem::temp_directory_path() / ("citygame-bench-parse-" + std::to_string(n));
  std::filesystem::create_directories(dir / "scenes");
  std::ofstream(dir / "build.json") << R"({"scenes": ["Many"]})";
  std::ofstream(dir / "scenes" / "Many.json") << sceneText(n);
  eng::RuntimeConfig config;
  config.echoLog = false;
  config.dataDir = dir;
  eng::Runtime rt(config);
  eng::installEngine(rt);
  for (auto _ : state) {
    state.PauseTiming();
    rt.scenes().setDataDir(dir);  // forgets the parsed file, so every pass reads and parses it
    state.ResumeTiming();
    if (!rt.scenes().loadNow("Many")) state.SkipWithError("the scene did not load");
    rt.frame(1.0 / 60.0);
  }
  state.SetComplexityN(n);
  std::filesystem::remove_all(dir);
}

void BM_ParseChecked(benchmark::State& state) {
  const std::string text = sceneText(state.range(0));
  for (auto _ : state) {
    nlohmann::json out;
    benchmark::DoNotOptimize(eng::parseJson(text, out));
  }
  state.SetComplexityN(state.range(0));
}

void BM_ParseWithTheLibrarysCallback(benchmark::State& state) {
  const std::string text = sceneText(state.range(0));
  for (auto _ : state) {
    auto out = nlohmann::json::parse(text, [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) { return depth <= 128; });
    benchmark::DoNotOptimize(out);
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_LoadFromTheFilesBytesToTheFirstFrame)
    ->Arg(125000)->Arg(250000)->Arg(500000)->Arg(1000000)->Iterations(1)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseChecked)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseWithTheLibrarysCallback)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
