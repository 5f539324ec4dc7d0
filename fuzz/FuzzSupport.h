#pragma once
// What the fuzz targets share: a quiet runtime with every engine and game class, made once.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/EngineModules.h"
#include "engine/core/Runtime.h"
#include "game/GameModules.h"

namespace fuzzsupport {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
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

}  // namespace fuzzsupport
