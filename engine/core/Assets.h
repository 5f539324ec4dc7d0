#pragma once
// Named assets from data/assets.json, grouped by kind:
//   {"audio": {"Step1": {"length": 0.4}}, "materials": {...}, "textures": {...}, "controllers": {...}}
// Each asset type names its kind (`static constexpr const char* kAssetKind`) and builds itself with
// `static std::shared_ptr<T> fromJson(const std::string& name, const nlohmann::json& data)`.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/FieldTraits.h"

namespace eng {

class AssetLibrary {
 public:
  void setData(nlohmann::json data) {
    data_ = std::move(data);
    cache_.clear();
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
      slot = A::fromJson(std::string(name), *j);
    }
    return std::static_pointer_cast<A>(slot);
  }

 private:
  nlohmann::json data_ = nlohmann::json::object();
  mutable std::map<std::string, std::shared_ptr<void>> cache_;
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
  return true;
}

}  // namespace eng
