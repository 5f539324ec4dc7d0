#pragma once
// Scenes from the data directory:
//   build.json            {"scenes": ["Loading", "Menu", "City", ...]}   (build-index order)
//   scenes/<name>.json    one scene (docs/scene-format.md)
//   templates/<name>.json one object stored under a resource name, copied on request
//   assets.json           audio clips, materials, textures, animation controllers
//   assets/<topic>.json   more of the same; a name defined twice is an error
//   parts/<path>.json     scene fragments, taken in by an object's "include"
// Only scenes of the build list can be loaded, and only templates found in the templates folder can
// be copied, so names that come from data never reach the file system as paths.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/JsonFile.h"
#include "engine/core/SceneLoads.h"
#include "engine/math/Types.h"

namespace eng {

class Runtime;
class Scene;

// What one scene or template may hold: fragments inside fragments, and objects in all (unless a
// tool sets another bound with SceneManager::setObjectLimit).
inline constexpr int kMaxIncludeDepth = 32;
inline constexpr std::size_t kMaxSceneObjects = 1'000'000;
class SceneObject;

struct AsyncOperation {
  std::string scene;
  float progress = 0.0f;
  bool isDone = false;
  bool failed = false;
};

class SceneManager : public SceneLoads {
 public:
  explicit SceneManager(Runtime& runtime);
  ~SceneManager() override;

  // Reads build.json, assets.json and the list of templates; problems go to the log.
  bool setDataDir(const std::filesystem::path& dir);
  const std::filesystem::path& dataDir() const { return dataDir_; }
  const std::vector<std::string>& buildList() const { return buildList_; }
  int buildIndexOf(std::string_view name) const;  // -1 when not in the build list
  std::size_t objectLimit() const { return objectLimit_; }
  void setObjectLimit(std::size_t limit) { objectLimit_ = limit; }
  bool inBuildList(std::string_view name) const { return buildIndexOf(name) >= 0; }

  // Requests take effect at the end of the frame; an async one at the end of the next frame. A
  // name or index not in the build list logs one line and changes nothing.
  bool load(std::string_view name);
  bool load(int buildIndex);
  std::shared_ptr<AsyncOperation> loadAsync(std::string_view name, bool additive = false);
  // At once (start-up, tools and tests). Replaces every open scene unless additive.
  bool loadNow(std::string_view name, bool additive = false);
  // A scene from JSON, at once; errors are returned and logged, and nothing changes on error.
  Scene* loadFromJson(const std::string& name, const nlohmann::json& data, bool additive = false,
                      std::vector<std::string>* errors = nullptr, const std::string& file = "");

  Scene* active() const;
  std::vector<Scene*> loaded() const;
  Scene* byName(std::string_view name) const;

  // Templates and copies. The copy is named after the original with "(Clone)" appended and goes to
  // the parent's scene, or the active scene.
  bool hasTemplate(std::string_view name) const;
  std::vector<std::string> templateNames() const;
  SceneObject* instantiateTemplate(std::string_view name, Vec3 position, Quat rotation, SceneObject* parent = nullptr);
  // At the placement stored in the template.
  SceneObject* instantiateTemplate(std::string_view name, SceneObject* parent = nullptr);
  // At `position`, keeping the rotation stored in the template.
  SceneObject* instantiateTemplate(std::string_view name, Vec3 position, SceneObject* parent = nullptr);
  const nlohmann::json* templateData(std::string_view name);
  // A scene or fragment file, parsed; a file read again unchanged is not parsed again.
  std::shared_ptr<const nlohmann::json> readSceneFile(const std::filesystem::path& file, std::vector<std::string>& errors);
  SceneObject* copy(SceneObject& original, Vec3 position, Quat rotation, SceneObject* parent = nullptr);

  // Every problem of the whole data directory, one line each. `inspect`, when given, sees every scene
  // of the build list, fully built but not live, before it is thrown away (the level designer's check).
  using SceneInspector = std::function<void(const std::string& file, Scene& scene)>;
  std::vector<std::string> check(const SceneInspector& inspect = {});

  // Called by the runtime at the end of the frame.
  void applyPending() override;
  bool hasPending() const { return !pending_.empty(); }

 private:
  struct Request {
    std::string scene;
    bool additive = false;
    int framesLeft = 0;
    std::shared_ptr<AsyncOperation> op;
  };
  bool readJsonFile(const std::filesystem::path& file, nlohmann::json& out, std::vector<std::string>& errors) const;
  // "" when `file`, links followed, is inside the data folder; else one message naming it.
  std::string outsideData(const std::filesystem::path& file) const;
  // The .json files of a folder (none when it is missing); a folder that cannot be listed is an error.
  static std::vector<std::filesystem::path> jsonFilesIn(const std::filesystem::path& dir, std::vector<std::string>& errors);
  // With `sources`, also where each asset was read: "kind/name" -> file.
  nlohmann::json readAssets(std::vector<std::string>& errors,
                            std::map<std::string, std::string, std::less<>>* sources = nullptr) const;
  Scene* build(const std::string& name, const nlohmann::json& data, const std::string& file, bool additive,
               std::vector<std::string>& errors);
  SceneObject* buildTemplate(std::string_view name, SceneObject* parent, std::vector<std::string>& errors);
  void place(SceneObject& root, Vec3 position, Quat rotation, SceneObject* parent);

  Runtime& runtime_;
  std::filesystem::path dataDir_;
  std::filesystem::path dataRoot_;  // dataDir_ with every link resolved
  std::vector<std::string> buildList_;
  std::map<std::string, std::filesystem::path, std::less<>> templates_;
  std::map<std::string, nlohmann::json, std::less<>> templateCache_;
  JsonFileCache sceneFiles_;
  std::vector<Request> pending_;
  std::size_t objectLimit_ = kMaxSceneObjects;
};

}  // namespace eng
