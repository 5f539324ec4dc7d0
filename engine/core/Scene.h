#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Types.h"

namespace eng {

class SceneObject;

class Scene {
 public:
  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }  // -1 when not in the build list
  // The scene that holds objects kept across scene loads.
  bool isKeptScene() const { return kept_; }
  const std::vector<SceneObject*>& roots() const { return roots_; }
  // The object at "a/b/c" from the top of this scene, or nullptr.
  SceneObject* find(std::string_view path) const;

  Color ambientLight{0.2f, 0.2f, 0.2f, 1.0f};

 private:
  friend class Runtime;
  friend class SceneManager;
  friend class SceneObject;
  std::string name_;
  int buildIndex_ = -1;
  bool kept_ = false;
  bool loaded_ = false;
  bool pruneRoots_ = false;  // some roots wait to leave roots_
  std::vector<SceneObject*> roots_;
};

}  // namespace eng
