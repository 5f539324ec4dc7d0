#pragma once
// A surface description: kind "materials" in data/assets.json:
//
//   "materials": {"CarRed": {"color": [1, 0, 0], "mainTexture": "CarBody",
//                            "textures": {"_EmissionMap": "CarGlow"}}}
//
// color: [r, g, b] or [r, g, b, a] (default white); mainTexture and textures: texture asset names.
// The main texture is the texture property "_MainTex". A texture name the manifest lacks still
// gives a texture of that name (of size 0), so a missing image shows up on screen rather than as
// a load failure.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Types.h"
#include "engine/render/Texture.h"

namespace eng {

class Material {
 public:
  static constexpr const char* kAssetKind = "materials";
  static constexpr const char* kMainTexture = "_MainTex";
  static std::shared_ptr<Material> fromJson(const std::string& name, const nlohmann::json& data);

  std::string name;

  Color color() const { return color_; }
  void setColor(Color c) { color_ = c; }
  std::shared_ptr<Texture> mainTexture() const { return getTexture(kMainTexture); }
  void setMainTexture(std::shared_ptr<Texture> texture) { setTexture(kMainTexture, std::move(texture)); }
  // Texture properties by name; nullptr (or removing the property) for none.
  std::shared_ptr<Texture> getTexture(std::string_view property) const;
  void setTexture(std::string_view property, std::shared_ptr<Texture> texture);
  bool hasTexture(std::string_view property) const;
  std::vector<std::string> textureProperties() const;  // sorted

  // An independent copy with the same settings and name.
  std::shared_ptr<Material> copy() const { return std::make_shared<Material>(*this); }

 private:
  Color color_{};
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
};

}  // namespace eng
