/*
 * Implements the object hierarchy: path lookup, reparenting, and the conversion between local and
 * world placement. Only local position, rotation and scale are authoritative; world values are
 * computed through the parent chain, with the matrix and rotation cached per object. Setters end
 * in touch(), which takes a fresh stamp, and a cached value is reused only while the newest stamp
 * among the object and its ancestors is unchanged. Activity, component creation and the name and
 * tag indexes are handed to the runtime.
 */
#include "engine/core/SceneObject.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Runtime.h"
#include "engine/math/Euler.h"

namespace eng {

namespace {
std::uint64_t g_stamp = 0;
}  // namespace

// Matches one path segment per level and recurses through find. Siblings may share a name: for
// "a/b" with two objects "a", the second is tried when the first has no "b". Objects whose unlink
// is deferred are still in the list and are skipped. A trailing slash finds nothing, because the
// remaining path is empty.
SceneObject* SceneObject::findUnder(const std::vector<SceneObject*>& level, std::string_view path) {
  const auto slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (SceneObject* o : level) {
    if (o->unlinkPending_ || o->name() != head) continue;
    if (slash == std::string_view::npos) return o;
    if (auto* found = o->find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

SceneObject* Scene::find(std::string_view path) const {
  if (path.empty()) return nullptr;
  return SceneObject::findUnder(roots_, path);
}

SceneObject::~SceneObject() = default;

void SceneObject::setActive(bool active) { runtime_->setActiveInternal(*this, active); }

void SceneObject::setName(std::string name) {
  if (name == name_) return;
  // Must run while the old name is still in place, since the index is keyed by it.
  runtime_->unindex(*this);
  name_ = std::move(name);
  runtime_->index(*this);
}

void SceneObject::setTag(std::string tag) {
  if (tag == tag_) return;
  runtime_->unindex(*this);
  tag_ = std::move(tag);
  runtime_->index(*this);
}

std::string SceneObject::path() const {
  std::string p = name_;
  for (const SceneObject* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
  return p;
}

SceneObject* SceneObject::find(std::string_view path) const {
  if (path.empty()) return nullptr;
  return findUnder(children_, path);
}

bool SceneObject::isDescendantOf(const SceneObject& other) const {
  for (const SceneObject* o = parent_; o; o = o->parent_)
    if (o == &other) return true;
  return false;
}

void SceneObject::setParent(SceneObject* parent, bool keepWorld) {
  if (parent == parent_) return;
  if (parent && (parent == this || parent->isDescendantOf(*this))) {
    runtime_->log().error("setParent would make a cycle", this);
    return;
  }
  // Read before any relinking, because these values depend on the old parent chain.
  const Vec3 worldPos = position();
  const Quat worldRot = rotation();
  const Vec3 worldScale = lossyScale();
  if (parent_) std::erase(parent_->children_, this);
  else if (scene_) std::erase(scene_->roots_, this);
  // watchesBelow_ counts the watches of a whole subtree, so the old ancestors give up this
  // subtree's share and the new ones gain it.
  for (SceneObject* o = parent_; o; o = o->parent_) o->watchesBelow_ -= watchesBelow_;
  parent_ = parent;
  for (SceneObject* o = parent_; o; o = o->parent_) o->watchesBelow_ += watchesBelow_;
  if (parent) {
    parent->children_.push_back(this);
    // Each object stores its own scene, so a change of scene has to reach every descendant. An
    // object detached to the top stays in the scene it was in.
    if (scene_ != parent->scene_) {
      std::function<void(SceneObject&)> move = [&](SceneObject& o) {
        o.scene_ = parent->scene_;
        for (SceneObject* ch : o.children_) move(*ch);
      };
      move(*this);
    }
  } else if (scene_) {
    scene_->roots_.push_back(this);
  }
  runtime_->structureChanged();
  if (keepWorld) {
    setPosition(worldPos);
    setRotation(worldRot);
    // Scale is divided out per axis: world 6 under a parent of 2 gives local 3. Where the parent's
    // scale is 0, the world value is stored as is.
    const Vec3 ps = parent ? parent->lossyScale() : Vec3(1.0f);
    localScale_ = Vec3(ps.x != 0 ? worldScale.x / ps.x : worldScale.x, ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                       ps.z != 0 ? worldScale.z / ps.z : worldScale.z);
  }
  // Needed even without keepWorld: the new chain's newest stamp could otherwise equal the cached
  // one and leave old world values in use.
  touch();
  if (live_) runtime_->refreshActivity(*this, parent ? parent->activeInHierarchy_ : true);
}

void SceneObject::touch() {
  stamp_ = ++g_stamp;
  // The object queued is the one touched, whether the watch is on it or on a descendant. The flag
  // keeps it queued once until takeMovedObjects clears it.
  if (watchesBelow_ && !placementQueued_) {
    placementQueued_ = true;
    runtime_->movedObjects_.push_back(handle_);
  }
}

void SceneObject::watchPlacement() {
  for (SceneObject* o = this; o; o = o->parent_) ++o->watchesBelow_;
}

void SceneObject::unwatchPlacement() {
  // Without a watch of its own, the object must not lower the counts, which would then eat into
  // its descendants' watches.
  if (!placementWatched()) return;
  for (SceneObject* o = this; o; o = o->parent_) --o->watchesBelow_;
}

bool SceneObject::placementWatched() const {
  std::uint32_t below = 0;
  for (const SceneObject* ch : children_) below += ch->watchesBelow_;
  // The total includes the children's totals, so any excess is this object's own: 3 here against 2
  // + 0 below means one watch.
  return watchesBelow_ > below;
}

std::uint64_t SceneObject::placementStamp() const {
  std::uint64_t s = stamp_;
  for (const SceneObject* o = parent_; o; o = o->parent_) s = std::max(s, o->stamp_);
  return s;
}

void SceneObject::setLocalPosition(Vec3 p) {
  localPosition_ = p;
  touch();
}
void SceneObject::setLocalRotation(Quat q) {
  localRotation_ = glm::normalize(q);
  eulerPending_ = false;
  touch();
}
void SceneObject::setLocalScale(Vec3 s) {
  localScale_ = s;
  touch();
}
Vec3 SceneObject::localEulerAngles() const { return eulerFromQuat(turn()); }
void SceneObject::setLocalEulerAngles(Vec3 degrees) {
  // While eulerPending_ is set, localRotation_ holds raw degrees in x, y and z, not a rotation;
  // read it through turn().
  localRotation_ = Quat(0.0f, degrees.x, degrees.y, degrees.z);
  eulerPending_ = true;
  touch();
}

// World placements are kept until the placement stamp says they may have changed.
Mat4 SceneObject::localToWorld() const {
  const std::uint64_t stamp = placementStamp();
  if (stamp != worldMatrixStamp_) {
    const Mat4 m = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(turn()) *
                   glm::scale(Mat4(1.0f), localScale_);
    worldMatrix_ = parent_ ? parent_->localToWorld() * m : m;
    worldMatrixStamp_ = stamp;
  }
  return worldMatrix_;
}

Vec3 SceneObject::position() const {
  return parent_ ? Vec3(parent_->localToWorld() * Vec4(localPosition_, 1.0f)) : localPosition_;
}

void SceneObject::setPosition(Vec3 p) {
  localPosition_ = parent_ ? Vec3(glm::inverse(parent_->localToWorld()) * Vec4(p, 1.0f)) : p;
  touch();
}

Quat SceneObject::rotation() const {
  if (!parent_) return turn();
  const std::uint64_t stamp = placementStamp();
  if (stamp != worldRotationStamp_) {
    worldRotation_ = parent_->rotation() * turn();
    worldRotationStamp_ = stamp;
  }
  return worldRotation_;
}

void SceneObject::setRotation(Quat q) {
  q = glm::normalize(q);
  // Removes the parent's turn: a world yaw of 120 degrees under a parent yawed 90 is stored as 30.
  localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : q;
  eulerPending_ = false;
  touch();
}

Vec3 SceneObject::eulerAngles() const { return eulerFromQuat(rotation()); }
void SceneObject::setEulerAngles(Vec3 degrees) { setRotation(quatFromEuler(degrees)); }

Vec3 SceneObject::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void SceneObject::setPositionAndRotation(Vec3 p, Quat q) {
  setPosition(p);
  setRotation(q);
}

Vec3 SceneObject::forward() const { return rotation() * Vec3(0, 0, 1); }
Vec3 SceneObject::right() const { return rotation() * Vec3(1, 0, 0); }
Vec3 SceneObject::up() const { return rotation() * Vec3(0, 1, 0); }

Vec3 SceneObject::transformPoint(Vec3 local) const { return Vec3(localToWorld() * Vec4(local, 1.0f)); }
Vec3 SceneObject::inverseTransformPoint(Vec3 world) const {
  return Vec3(glm::inverse(localToWorld()) * Vec4(world, 1.0f));
}

void SceneObject::translate(Vec3 delta, Space space) {
  // In Self space the delta is turned but not scaled, so its length stays in world units.
  setPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

void SceneObject::rotate(Vec3 eulerDegrees, Space space) {
  const Quat r = quatFromEuler(eulerDegrees);
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  if (space == Space::Self) setLocalRotation(turn() * r);
  else setRotation(r * rotation());
}

void SceneObject::lookAt(Vec3 worldTarget, Vec3 worldUp) {
  const Vec3 dir = worldTarget - position();
  // A target at the object's position gives no direction to normalize, so the rotation is left
  // alone.
  if (glm::length(dir) < 1e-6f) return;
  setRotation(glm::quatLookAtLH(glm::normalize(dir), worldUp));
}

Component& SceneObject::addComponent(const ClassInfo& info) { return runtime_->newComponent(*this, info); }

Component& SceneObject::addComponentOfType(const std::type_info& type) {
  const ClassInfo* info = runtime_->registry().find(std::type_index(type));
  if (!info) throw std::logic_error(std::string("component class not registered: ") + type.name());
  return addComponent(*info);
}

}  // namespace eng
