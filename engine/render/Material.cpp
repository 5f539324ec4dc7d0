/*
 * Builds a material from its JSON description and keeps its textures in one map by property name,
 * the main texture included. Loading is lenient: an entry of the wrong type is skipped and the
 * rest still applies.
 */
#include "engine/render/Material.h"

#include "engine/core/Runtime.h"

namespace eng {

namespace {
// Without a current runtime, or when the lookup yields nothing, the result is a new texture
// carrying just the name. Each such call makes its own, so two materials naming the same absent
// texture do not share it.
std::shared_ptr<Texture> textureNamed(const std::string& name) {
  if (Runtime* rt = Runtime::currentOrNull())
    if (auto t = rt->assets().get<Texture>(name)) return t;
  auto t = std::make_shared<Texture>();
  t->name = name;
  return t;
}
}  // namespace

std::shared_ptr<Material> Material::fromJson(const std::string& name, const nlohmann::json& data) {
  auto m = std::make_shared<Material>();
  m->name = name;
  if (!data.is_object()) return m;
  if (auto it = data.find("color"); it != data.end() && it->is_array() && (it->size() == 3 || it->size() == 4)) {
    float v[4] = {1, 1, 1, 1};
    // One entry that is not a number rejects the whole colour, so [1, "x", 0] leaves the default
    // instead of a mix. Three numbers leave alpha at 1.
    bool ok = true;
    for (std::size_t i = 0; i < it->size(); ++i) {
      if (!(*it)[i].is_number()) ok = false;
      else v[i] = (*it)[i].get<float>();
    }
    if (ok) m->color_ = Color{v[0], v[1], v[2], v[3]};
  }
  if (auto it = data.find("mainTexture"); it != data.end() && it->is_string())
    m->setMainTexture(textureNamed(it->get<std::string>()));
  // Read after mainTexture, so a "_MainTex" entry in this object replaces it.
  if (auto it = data.find("textures"); it != data.end() && it->is_object())
    for (auto t = it->begin(); t != it->end(); ++t)
      if (t->is_string()) m->setTexture(t.key(), textureNamed(t->get<std::string>()));
  return m;
}

std::shared_ptr<Texture> Material::getTexture(std::string_view property) const {
  auto it = textures_.find(property);
  return it == textures_.end() ? nullptr : it->second;
}

void Material::setTexture(std::string_view property, std::shared_ptr<Texture> texture) {
  auto it = textures_.find(property);
  // Null is never stored: it removes the property, which lets hasTexture() test for the key alone.
  if (!texture) {
    if (it != textures_.end()) textures_.erase(it);
    return;
  }
  if (it != textures_.end()) it->second = std::move(texture);
  else textures_.emplace(std::string(property), std::move(texture));
}

bool Material::hasTexture(std::string_view property) const { return textures_.find(property) != textures_.end(); }

std::vector<std::string> Material::textureProperties() const {
  std::vector<std::string> out;
  for (const auto& [k, v] : textures_) out.push_back(k);
  return out;
}

}  // namespace eng
