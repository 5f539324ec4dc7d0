#pragma once
// An image: kind "textures" in data/assets.json, {"Night": {"width": 512, "height": 512}}. There are
// no pixels yet; the window client will map names to image files.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace eng {

class Texture {
 public:
  static constexpr const char* kAssetKind = "textures";
  static std::shared_ptr<Texture> fromJson(const std::string& name, const nlohmann::json& data) {
    auto t = std::make_shared<Texture>();
    t->name = name;
    if (data.is_object()) {
      if (auto it = data.find("width"); it != data.end() && it->is_number_integer()) t->width = it->get<int>();
      if (auto it = data.find("height"); it != data.end() && it->is_number_integer()) t->height = it->get<int>();
    }
    return t;
  }

  std::string name;
  int width = 0;
  int height = 0;
};

}  // namespace eng
