#pragma once
// A sound: kind "audio" in data/assets.json, {"Step1": {"length": 0.4}} (length in seconds, >= 0).
// There is no sample data yet; the window client will map names to sound files.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace eng {

class AudioClip {
 public:
  static constexpr const char* kAssetKind = "audio";
  static std::shared_ptr<AudioClip> fromJson(const std::string& name, const nlohmann::json& data) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    if (data.is_object())
      if (auto it = data.find("length"); it != data.end() && it->is_number() && it->get<double>() > 0)
        c->length = it->get<double>();
    return c;
  }

  std::string name;
  double length = 0.0;
};

}  // namespace eng
