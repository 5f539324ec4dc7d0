#pragma once
// Named assets from data/assets.json, grouped by kind:
//   {"audio": {"Step1": {"length": 0.4}}, "materials": {...}, "textures": {...}, "controllers": {...}}
// Each asset type names its kind (`static constexpr const char* kAssetKind`) and builds itself with
// `static std::shared_ptr<T> fromJson(const std::string& name, const nlohmann::json& data)`, or with a
// third parameter `const Registry*` when it names component classes or fields. An asset with a
// `problems` list (each a sentence naming the asset) fails every field that refers to it.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/FieldTraits.h"

namespace eng {

class Registry;

class AssetLibrary {
 public:
  void setRegistry(const Registry* registry) { registry_ = registry; }

  void setData(nlohmann::json data) {
    data_ = std::move(data);
    cache_.clear();
    sources_.clear();
  }
  // The file an asset was read from, for messages: "kind/name" -> path.
  void setSources(std::map<std::string, std::string, std::less<>> sources) { sources_ = std::move(sources); }
  // "" when unknown.
  std::string sourceOf(std::string_view kind, std::string_view name) const {
    auto it = sources_.find(std::string(kind) + "/" + std::string(name));
    return it == sources_.end() ? std::string() : it->second;
  }
  const nlohmann::json& data() const { return data_; }
  const nlohmann::json* find(std::string_view kind, std::string_view name) const {
    auto k = data_.find(std::string(kind));
    if (k == data_.end() || !k->is_object()) return nullptr;
    auto a = k->find(std::string(name));
    return a == k->end() ? nullptr : &*a;
  }

  // The one shared instance of an asset; nullptr when the manifest has no such asset.
  template <AssetType A>
  std::shared_ptr<A> get(std::string_view name) const {
    const std::string key = std::string(A::kAssetKind) + "/" + std::string(name);
    auto& slot = cache_[key];
    if (!slot) {
      const nlohmann::json* j = find(A::kAssetKind, name);
      if (!j) return nullptr;
      if constexpr (requires { A::fromJson(std::string(), *j, registry_); })
        slot = A::fromJson(std::string(name), *j, registry_);
      else
        slot = A::fromJson(std::string(name), *j);
    }
    return std::static_pointer_cast<A>(slot);
  }

  // Makes `check` read every asset of kind A, used by a scene or not, and list its `problems`.
  template <AssetType A>
  void checkKind() {
    checks_.push_back([this](std::vector<std::string>& out) {
      auto k = data_.find(A::kAssetKind);
      if (k == data_.end() || !k->is_object()) return;
      for (auto it = k->begin(); it != k->end(); ++it)
        if (auto a = get<A>(it.key()))
          for (const auto& p : a->problems) out.push_back(located(A::kAssetKind, it.key(), p));
    });
  }
  // `message` about an asset, led by the file it comes from when that is known.
  std::string located(std::string_view kind, std::string_view name, const std::string& message) const {
    const std::string file = sourceOf(kind, name);
    return file.empty() ? message : file + ": " + message;
  }
  std::vector<std::string> check() const {
    std::vector<std::string> out;
    for (const auto& c : checks_) c(out);
    return out;
  }

 private:
  nlohmann::json data_ = nlohmann::json::object();
  const Registry* registry_ = nullptr;
  mutable std::map<std::string, std::shared_ptr<void>> cache_;
  std::map<std::string, std::string, std::less<>> sources_;
  std::vector<std::function<void(std::vector<std::string>&)>> checks_;
};

template <AssetType A>
bool FieldTraits<std::shared_ptr<A>>::read(const nlohmann::json& j, std::shared_ptr<A>& out, LoadContext& ctx) {
  out = nullptr;
  if (j.is_null()) return true;
  if (!j.is_string()) return detail::typeError(ctx, "an asset name", j);
  out = ctx.assets().template get<A>(j.get<std::string>());
  if (!out) {
    ctx.error(std::string("no ") + A::kAssetKind + " asset named \"" + j.get<std::string>() + "\"");
    return false;
  }
  if constexpr (requires { out->problems.begin(); }) {
    for (const auto& p : out->problems) ctx.error(ctx.assets().located(A::kAssetKind, j.get<std::string>(), p));
    if (!out->problems.empty()) return false;
  }
  return true;
}

}  // namespace eng
