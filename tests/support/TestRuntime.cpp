/*
 * Builds a runtime from the test options, installs the engine and, when asked, the game on it, and
 * steps it by hand. Frames run only when a test asks for them, each with a given dt. Scene load
 * errors become test failures, while a path that finds nothing throws.
 */
#include "tests/support/TestRuntime.h"

#include <atomic>
#include <cstdlib>

#include "engine/EngineModules.h"
#include "game/GameModules.h"

namespace testsupport {

std::filesystem::path freshTempDir(std::string_view tag) {
  static std::atomic<int> counter{0};
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
  // A slash, as in parameterised test names, would otherwise split the name into nested folders.
  for (char& c : name)
    if (c == '/' || c == ' ') c = '_';
  // The process id separates parallel runs and the counter separates calls within one run.
  auto dir = std::filesystem::temp_directory_path() / "citygame-tests" /
             (name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + std::string(tag));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

TestRuntime::TestRuntime(TestOptions options) {
  eng::RuntimeConfig config;
  config.saveDir = options.saveDir;
  config.dataDir = options.dataDir;
  config.memoryMb = options.memoryMb;
  config.seed = options.seed;
  config.echoLog = false;
  rt_ = std::make_unique<eng::Runtime>(config);
  eng::installEngine(*rt_);
  if (options.withGame) game::installGame(*rt_);
  rt_->trace().setRecording(true);
}

void TestRuntime::frames(int n, double dt) {
  for (int i = 0; i < n; ++i) rt_->frame(dt);
}

void TestRuntime::run(double seconds, double dt) {
  // Adding 0.5 rounds to the nearest whole frame: 0.25 s at 1/60 gives 15, even if the division
  // lands just below.
  const int n = int(seconds / dt + 0.5);
  frames(n, dt);
}

eng::Scene* TestRuntime::load(const nlohmann::json& scene, const std::string& name, bool additive) {
  std::vector<std::string> errors;
  eng::Scene* s = rt_->scenes().loadFromJson(name, scene, additive, &errors);
  for (const auto& e : errors) ADD_FAILURE() << e;
  return s;
}

eng::SceneObject& TestRuntime::obj(std::string_view path) {
  eng::SceneObject* o = rt_->findPath(path);
  if (!o) throw std::runtime_error("no object at " + std::string(path));
  return *o;
}

std::filesystem::path sourceDir() {
  const char* src = std::getenv("CITYGAME_SOURCE_DIR");
  return std::filesystem::path(src && *src ? src : ".");
}

}  // namespace testsupport
