/*
 * Rebuilds the open scenes from disk in stages: names and kept placements are copied out, every
 * file is test-read, and only then are the scenes loaded in their old order. A failure returns its
 * message at once. Placements go back last, matched by object path.
 */
#include "engine/scene/SceneReload.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/scene/SceneManager.h"

namespace eng {

namespace {

struct Placement {
  std::string path;
  Vec3 position;
  Quat rotation;
};

}  // namespace

std::string reloadScenes(Runtime& rt, const std::vector<std::string>& keepTags) {
  if (!rt.hasScenes()) return "no scenes to reload";
  std::vector<std::string> names;
  for (Scene* s : rt.loadedScenes()) names.push_back(s->name());
  if (names.empty()) return "no scene is open";
  std::vector<Placement> kept;
  for (const auto& tag : keepTags)
    if (SceneObject* o = rt.findWithTag(tag)) kept.push_back({o->path(), o->position(), o->rotation()});

  // A file that does not even parse is found before anything is taken down.
  std::vector<std::string> unreadable;
  for (const auto& name : names)
    rt.scenes().readSceneFile(rt.scenes().dataDir() / "scenes" / (name + ".json"), unreadable);
  if (!unreadable.empty()) {
    std::string why;
    for (const auto& e : unreadable) why += e + "\n";
    return why;
  }
  // Marks the end of the log, so that only errors added by this load are returned.
  const std::size_t logged = rt.log().lines().size();
  bool ok = true;
  // Two names give loadNow(first, false), then loadNow(second, true); the loop stops at the first
  // failure.
  for (std::size_t i = 0; i < names.size() && ok; ++i) ok = rt.scenes().loadNow(names[i], i > 0);
  if (!ok) {
    std::string why;
    const auto& lines = rt.log().lines();
    // std::min keeps the start in range should the log have become shorter.
    for (std::size_t i = std::min(logged, lines.size()); i < lines.size(); ++i)
      if (lines[i].level == LogLevel::Error) why += lines[i].text + "\n";
    return why.empty() ? "the scene did not load" : why;
  }
  for (const Placement& p : kept)
    if (SceneObject* o = rt.findPath(p.path)) {
      o->setPosition(p.position);
      o->setRotation(p.rotation);
    }
  return {};
}

}  // namespace eng
