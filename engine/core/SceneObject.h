#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Ref.h"
#include "engine/math/Euler.h"
#include "engine/math/Types.h"

namespace eng {

class Component;
class Scene;
class Runtime;
struct ClassInfo;

enum class Space { World, Self };

// A node of a scene: name, tag, layer, activity, placement and components. Objects are owned by the
// runtime and reached through Ref<SceneObject>; a raw pointer is valid until the end of the frame in
// which the object is destroyed.
class SceneObject {
 public:
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;
  ~SceneObject();

  const std::string& name() const { return name_; }
  void setName(std::string name);
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag);
  bool hasTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void setLayer(int layer) { layer_ = layer; }

  // Own flag and effective activity (own flag of this object and every ancestor).
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  Scene* scene() const { return scene_; }
  Handle handle() const { return handle_; }
  bool destroyPending() const { return destroyPending_; }
  // Path from the top of its scene: "Canvas/Panel/Money".
  std::string path() const;

  // Hierarchy.
  SceneObject* parent() const { return parent_; }
  const std::vector<SceneObject*>& children() const { return children_; }
  std::size_t childCount() const { return children_.size(); }
  SceneObject* child(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  // The descendant at "a/b/c" below this object, or nullptr.
  SceneObject* find(std::string_view path) const;
  // Re-parenting keeps the world placement unless keepWorld is false. nullptr makes it a root of
  // its scene.
  void setParent(SceneObject* parent, bool keepWorld = true);
  bool isDescendantOf(const SceneObject& other) const;

  // Placement. Plain values are in world space; local ones are relative to the parent.
  Vec3 localPosition() const { return localPosition_; }
  void setLocalPosition(Vec3 p);
  Quat localRotation() const { return turn(); }
  void setLocalRotation(Quat q);
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 s);
  Vec3 localEulerAngles() const;
  void setLocalEulerAngles(Vec3 degrees);

  Vec3 position() const;
  void setPosition(Vec3 p);
  Quat rotation() const;
  void setRotation(Quat q);
  Vec3 eulerAngles() const;
  void setEulerAngles(Vec3 degrees);
  Vec3 lossyScale() const;
  void setPositionAndRotation(Vec3 p, Quat q);

  Vec3 forward() const;  // local +z in world space
  Vec3 right() const;
  Vec3 up() const;
  Mat4 localToWorld() const;
  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;
  void translate(Vec3 delta, Space space = Space::Self);
  void rotate(Vec3 eulerDegrees, Space space = Space::Self);
  void lookAt(Vec3 worldTarget, Vec3 worldUp = Vec3(0, 1, 0));

  // Grows whenever the world placement of this object may have changed (its own or an ancestor's).
  std::uint64_t placementStamp() const;

  // For an engine module that follows where objects are (the physics world follows its colliders'
  // objects): while an object is watched, a change of its placement or an ancestor's puts the
  // changed object on the runtime's list (Runtime::takeMovedObjects), so the module looks at what
  // moved instead of every object it follows. Counted: each watch is taken back once.
  void watchPlacement();
  void unwatchPlacement();
  bool placementWatched() const;  // costs its children
  // Whether something at or below this object is watched.
  bool watchedBelow() const { return watchesBelow_ != 0; }

  // Components, in the order they were added.
  const std::vector<Component*>& components() const { return components_; }
  template <class T>
  Ref<T> getComponent() const {
    for (Component* c : components_)
      if (auto* t = detail::componentAs<T>(c)) return Ref<T>(t);
    return {};
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (Component* c : components_)
      if (auto* t = detail::componentAs<T>(c)) out.push_back(t);
    return out;
  }
  // This object first, then its descendants depth-first; inactive ones only when asked.
  template <class T>
  Ref<T> getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return {};
    if (auto r = getComponent<T>()) return r;
    for (SceneObject* ch : children_)
      if (auto r = ch->getComponentInChildren<T>(includeInactive)) return r;
    return {};
  }
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collectInChildren<T>(out, includeInactive);
    return out;
  }
  // This object first, then its ancestors.
  template <class T>
  Ref<T> getComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (auto r = o->getComponent<T>()) return r;
    return {};
  }
  // Adds a component of a registered class; its create call runs at once when the object is active.
  template <class T>
  T& addComponent() {
    return static_cast<T&>(addComponentOfType(typeid(T)));
  }
  Component& addComponent(const ClassInfo& info);

 private:
  friend class Runtime;
  friend class SceneManager;
  friend class SceneBuilder;
  friend class Scene;
  SceneObject() = default;
  static SceneObject* findUnder(const std::vector<SceneObject*>& level, std::string_view path);

  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (Component* c : components_)
      if (auto* t = detail::componentAs<T>(c)) out.push_back(t);
    for (SceneObject* ch : children_) ch->collectInChildren<T>(out, includeInactive);
  }
  void touch();
  // The local rotation, made from angles set by setLocalEulerAngles on first read: rides set many
  // parts' angles every frame that only a renderer ever reads.
  const Quat& turn() const {
    if (eulerPending_) {
      // The angles wait where the rotation goes.
      localRotation_ = glm::normalize(quatFromEuler(Vec3(localRotation_.x, localRotation_.y, localRotation_.z)));
      eulerPending_ = false;
    }
    return localRotation_;
  }
  Component& addComponentOfType(const std::type_info& type);

  Runtime* runtime_ = nullptr;
  Handle handle_{};
  Scene* scene_ = nullptr;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // false until the object is committed to a loaded scene
  bool everActive_ = false;
  bool destroyPending_ = false;
  bool live_ = false;  // committed: lifecycle calls happen
  bool unlinkPending_ = false;  // destroyed; leaves its parent's or scene's list when the batch ends
  bool pruneChildren_ = false;  // some children wait to leave children_
  bool placementQueued_ = false;  // on the runtime's list of moved objects
  mutable bool eulerPending_ = false;
  std::uint32_t watchesBelow_ = 0;  // placement watches of this object and its descendants
  // The runtime's lookup index: objects of one name, and of one tag, are linked together.
  SceneObject* nameNext_ = nullptr;
  SceneObject* namePrev_ = nullptr;
  SceneObject* tagNext_ = nullptr;
  SceneObject* tagPrev_ = nullptr;
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  std::vector<Component*> components_;
  Vec3 localPosition_{0.0f};
  mutable Quat localRotation_ = identityQuat();  // x, y, z: angles set while eulerPending_
  Vec3 localScale_{1.0f};
  std::uint64_t stamp_ = 0;
  mutable Mat4 worldMatrix_{1.0f};
  mutable Quat worldRotation_ = identityQuat();
  mutable std::uint64_t worldMatrixStamp_ = 0;  // the placement stamp the cached values were made at
  mutable std::uint64_t worldRotationStamp_ = 0;
};

// Shows or hides each object of a list that is still there (the prompts' and switches' targets).
inline void setActiveAll(const std::vector<Ref<SceneObject>>& objects, bool active) {
  for (const Ref<SceneObject>& o : objects)
    if (SceneObject* so = o.get(); so && so->activeSelf() != active) so->setActive(active);
}

}  // namespace eng
