#pragma once
// Field writes into the running game (a scenario's "set", the window's inspector) go through the
// loader's own field readers; references resolve against the loaded scenes at once, and the first
// problem is the answer.
#include <fmt/format.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/scene/SceneManager.h"

namespace eng {

class LiveContext final : public LoadContext {
 public:
  explicit LiveContext(Runtime& rt) : rt_(rt) {}
  void error(const std::string& message) override {
    if (error_.empty()) error_ = message;
  }
  void defer(std::function<void()> resolve) override { deferred_.push_back(std::move(resolve)); }
  SceneObject* resolvePath(std::string_view path) override {
    SceneObject* o = rt_.findPath(path);
    if (!o) error(fmt::format("no object at \"{}\"", path));
    return o;
  }
  const AssetLibrary& assets() override { return rt_.assets(); }
  bool hasTemplate(std::string_view name) override { return rt_.scenes().hasTemplate(name); }
  std::string finish() {
    for (auto& d : deferred_) d();
    deferred_.clear();
    return error_;
  }

 private:
  Runtime& rt_;
  std::string error_;
  std::vector<std::function<void()>> deferred_;
};

}  // namespace eng
