#pragma once
// A runtime for tests: quiet log, in-memory store unless a save folder is asked for, every engine
// module installed (and the game's components, when asked), and helpers to advance time.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/core/Runtime.h"
#include "engine/scene/SceneManager.h"

namespace testsupport {

inline constexpr double kFrameDt = 1.0 / 60.0;

// A fresh empty folder under the system temp folder, unique to the running test.
std::filesystem::path freshTempDir(std::string_view tag = "");

// The checkout the tests read data and fixtures from (CITYGAME_SOURCE_DIR, else the working folder).
std::filesystem::path sourceDir();

struct TestOptions {
  bool withGame = true;
  std::filesystem::path saveDir;  // empty: the store lives in memory
  std::filesystem::path dataDir;  // empty: no game data
  int memoryMb = 4096;
  std::uint64_t seed = 1;
};

class TestRuntime {
 public:
  explicit TestRuntime(TestOptions options = {});
  eng::Runtime& rt() { return *rt_; }
  eng::Runtime* operator->() { return rt_.get(); }

  void frames(int n, double dt = kFrameDt);
  // Frames of `dt` until `seconds` of real time have passed.
  void run(double seconds, double dt = kFrameDt);

  // Loads a scene built from JSON at once; a load error fails the test.
  eng::Scene* load(const nlohmann::json& scene, const std::string& name = "Test", bool additive = false);
  eng::SceneObject& obj(std::string_view path);
  template <class T>
  T& get(std::string_view path, int index = 0) {
    auto all = obj(path).getComponents<T>();
    if (std::size_t(index) >= all.size()) throw std::runtime_error("no such component on " + std::string(path));
    return *all[std::size_t(index)];
  }

 private:
  std::unique_ptr<eng::Runtime> rt_;
};

}  // namespace testsupport
