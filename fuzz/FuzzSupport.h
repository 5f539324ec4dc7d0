#pragma once
// What the fuzz targets share: a quiet runtime with every engine and game class, made once.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include "engine/EngineModules.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "game/GameModules.h"

namespace fuzzsupport {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The folder of this process for the files one input becomes, removed at exit; in memory where the
// system has such a folder, so writing and syncing them costs the fuzzer little.
inline const std::filesystem::path& scratchDir(std::string_view tag) {
  struct Scratch {
    std::filesystem::path path;
    ~Scratch() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Scratch scratch{[&] {
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    const auto base = std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
    return base / ("citygame-fuzz-" + std::string(tag) + "-" + std::to_string(getpid()));
  }()};
  return scratch.path;
}

inline eng::Runtime& runtime() {
  static eng::Runtime* rt = [] {
    eng::RuntimeConfig config;
    config.echoLog = false;
    auto* r = new eng::Runtime(config);
    eng::installEngine(*r);
    game::installGame(*r);
    return r;
  }();
  return *rt;
}

// The runtime with nothing of earlier inputs loaded or recorded, so each input runs the same whatever
// came before (a failed load leaves the scenes it would have replaced in place; the scenario runner's
// recorded events would pile up; a time scale of 100 one input set made every later one step its
// physics a hundred times a frame, 30 s an input).
inline eng::Runtime& clearedRuntime() {
  eng::Runtime& rt = runtime();
  for (eng::Scene* s : rt.loadedScenes()) rt.unloadScene(*s);
  rt.time().setTimeScale(1.0f);
  rt.time().setFixedDeltaTime(0.02f);
  rt.log().clear();
  rt.trace().clearRecorded();
  return rt;
}

}  // namespace fuzzsupport
