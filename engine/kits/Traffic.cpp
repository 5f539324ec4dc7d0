/*
 * Runs two pools of agents, cars and pedestrians, through the same code, and removes cars by
 * distance and view. onStart copies the paths into plain positions, so waypoints moved later
 * change nothing. Each update drops agents that are gone or no longer traffic, trims to the
 * maxima, then spawns; each fixed step turns the agents toward their current point and moves them
 * along their own heading. Agents refer to paths by index, so the path lists must not be reordered
 * while agents exist. DistanceDespawn does not tell the controller: it destroys the car, and the
 * next prune finds it gone.
 */
#include "engine/kits/Traffic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/kits/KitMath.h"
#include "engine/kits/Vehicle.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/SceneManager.h"

namespace eng {

namespace {
// An error of 10 degrees turns at 20 degrees per second, so the turn eases out as the heading
// lines up; with the default turnRate the limit takes over from 45 degrees.
constexpr float kSteerGain = 2.0f;   // degrees per second of turn per degree of heading error
// Without this floor a point behind the agent would give a negative cosine and drive it backwards.
constexpr float kMinTurnSpeed = 0.3f;  // share of the speed kept in the sharpest turn
}  // namespace

void TrafficController::reflect(ClassBuilder<TrafficController>& b) {
  b.field("maxVehicles", &TrafficController::maxVehicles)
      .field("maxPedestrians", &TrafficController::maxPedestrians)
      .field("vehicleTemplates", &TrafficController::vehicleTemplates)
      .field("pedestrianTemplates", &TrafficController::pedestrianTemplates)
      .field("vehiclePaths", &TrafficController::vehiclePaths)
      .field("pedestrianPaths", &TrafficController::pedestrianPaths)
      .field("vehicleSpeed", &TrafficController::vehicleSpeed)
      .field("pedestrianSpeed", &TrafficController::pedestrianSpeed)
      .field("turnRate", &TrafficController::turnRate)
      .field("arriveRadius", &TrafficController::arriveRadius)
      .field("spawnInterval", &TrafficController::spawnInterval);
}

std::vector<TrafficController::Path> TrafficController::readPaths(const std::vector<Ref<SceneObject>>& roots) {
  std::vector<Path> out;
  for (const auto& r : roots) {
    SceneObject* root = r.get();
    if (!root) continue;
    Path p;
    if (auto wp = root->getComponent<TrafficWaypoint>()) {
      std::set<TrafficWaypoint*> seen;  // a chain that loops back ends where it closes
      for (TrafficWaypoint* w = wp.get(); w && seen.insert(w).second; w = w->next.get())
        p.points.push_back(w->object().position());
    } else {
      for (SceneObject* c : root->children()) p.points.push_back(c->position());
    }
    // spawn and drive take indices modulo the number of points, so a stored path must have at
    // least one. Skipped roots also mean that path indices need not match the root list.
    if (!p.points.empty()) out.push_back(std::move(p));
  }
  return out;
}

void TrafficController::onStart() {
  cars_.paths = readPaths(vehiclePaths);
  walkers_.paths = readPaths(pedestrianPaths);
  cars_.nextSpawn = walkers_.nextSpawn = runtime().time().time();
}

std::size_t TrafficController::vehicleCount() const { return vehicles().size(); }
std::size_t TrafficController::pedestrianCount() const { return pedestrians().size(); }

// Filters again because prune runs only in update: a car destroyed since then is left out, while
// one the player has just taken still counts until the next prune.
std::vector<SceneObject*> TrafficController::vehicles() const {
  std::vector<SceneObject*> out;
  for (const auto& a : cars_.agents)
    if (SceneObject* o = a.object.get(); o && !o->destroyPending()) out.push_back(o);
  return out;
}

std::vector<SceneObject*> TrafficController::pedestrians() const {
  std::vector<SceneObject*> out;
  for (const auto& a : walkers_.agents)
    if (SceneObject* o = a.object.get(); o && !o->destroyPending()) out.push_back(o);
  return out;
}

// Forgets agents without destroying them. A car also leaves when it has lost its Vehicle;
// pedestrians leave only when their object is gone.
void TrafficController::prune(Kind& k, bool vehicles) {
  std::erase_if(k.agents, [vehicles](const Agent& a) {
    SceneObject* o = a.object.get();
    if (!o || o->destroyPending()) return true;
    if (!vehicles) return false;
    auto v = o->getComponentInChildren<Vehicle>(true);
    return !v || v->status != Vehicle::AI;
  });
}

void TrafficController::trim(Kind& k, int max) {
  // A negative maximum counts as 0; cast directly it would become a huge size and nothing would be
  // trimmed.
  const std::size_t keep = std::size_t(std::max(max, 0));
  while (k.agents.size() > keep) {
    if (SceneObject* o = k.agents.back().object.get()) runtime().destroy(*o);
    k.agents.pop_back();
  }
}

void TrafficController::spawn(Kind& k, const std::vector<std::string>& templates, bool vehicle) {
  if (templates.empty()) return;
  if (k.paths.empty()) {
    const std::string key = vehicle ? "vehicle paths" : "pedestrian paths";
    // The insert succeeds only the first time, so a lasting setup mistake logs one warning instead
    // of one per spawn attempt.
    if (warned_.insert(key).second)
      runtime().log().warning("TrafficController: no " + key + " to spawn on", &object());
    return;
  }
  Random& rnd = runtime().random();
  const std::string& name = templates[std::size_t(rnd.range(0, int(templates.size())))];
  const std::size_t pathIndex = std::size_t(rnd.range(0, int(k.paths.size())));
  const Path& path = k.paths[pathIndex];
  const std::size_t at = std::size_t(rnd.range(0, int(path.points.size())));
  const std::size_t next = (at + 1) % path.points.size();
  const Vec3 pos = path.points[at];
  // With four points, starting at 3 gives next 0 and the agent faces the first point. On a path of
  // one point next equals at, which leaves no direction to face.
  const Quat rot = next == at ? identityQuat() : kit::facing(path.points[next] - pos);
  SceneObject* o = runtime().scenes().instantiateTemplate(name, pos, rot);
  if (!o) {
    if (warned_.insert(name).second)
      runtime().log().warning("TrafficController: no template named \"" + name + "\"", &object());
    return;
  }
  if (vehicle) {
    // The status must be AI before the next prune, or the car would be let go at once, its slot
    // would stay free and spawning would go on without limit.
    auto v = o->getComponentInChildren<Vehicle>(true);
    Vehicle& veh = v ? *v : o->addComponent<Vehicle>();
    veh.status = Vehicle::AI;
  }
  k.agents.push_back(Agent{o, pathIndex, next});
}

void TrafficController::update() {
  // Pruning comes before trimming so that a car the player has just taken is off the list and
  // cannot be destroyed as surplus.
  prune(cars_, true);
  prune(walkers_, false);
  trim(cars_, maxVehicles);
  trim(walkers_, maxPedestrians);
  const double now = runtime().time().time();
  auto maybeSpawn = [&](Kind& k, int max, const std::vector<std::string>& templates, bool vehicle) {
    if (int(k.agents.size()) >= max || now < k.nextSpawn) return;
    // Set before the attempt, so a failed spawn also waits out the interval. Counting from now,
    // not from the previous due time, avoids a burst after a long spell at the maximum.
    k.nextSpawn = now + std::max(0.0f, spawnInterval);
    spawn(k, templates, vehicle);
  };
  maybeSpawn(cars_, maxVehicles, vehicleTemplates, true);
  maybeSpawn(walkers_, maxPedestrians, pedestrianTemplates, false);
}

void TrafficController::drive(Kind& k, float speed, float dt) {
  for (Agent& a : k.agents) {
    SceneObject* o = a.object.get();
    if (!o || a.path >= k.paths.size()) continue;
    const Path& path = k.paths[a.path];
    Vec3 to = kit::flat(path.points[a.point] - o->position());
    // At most one point is passed per fixed step. Height is ignored, so a point above or below the
    // road can still be reached.
    if (glm::length(to) < arriveRadius) {
      a.point = (a.point + 1) % path.points.size();
      to = kit::flat(path.points[a.point] - o->position());
    }
    const Vec3 heading = kit::flatDir(o->forward());
    const Vec3 dir = kit::flatDir(to, heading);
    const float err = kit::yawBetween(heading, dir) * kit::kDegPerRad;
    // At speed 8 and turnRate 90, an error of 30 degrees turns at 60 degrees per second and moves
    // at about 6.9; an error of 120 is clamped to 90 and moves at 2.4.
    const float yawRate = std::clamp(err * kSteerGain, -turnRate, turnRate);
    const float s = speed * std::max(kMinTurnSpeed, std::cos(err * kit::kRadPerDeg));
    Rigidbody* rb = o->getComponent<Rigidbody>().get();
    if (rb && !rb->isKinematic) {
      Vec3 v = rb->velocity();
      v.x = heading.x * s;
      // The vertical velocity is kept so that gravity and bumps still act on the body.
      v.z = heading.z * s;
      rb->setVelocity(v);
      rb->setAngularVelocity(Vec3(0.0f, yawRate * kit::kRadPerDeg, 0.0f));
    } else {
      // Kinematic bodies and objects without one are placed directly. Normalizing keeps rounding
      // from building up in the rotation over many steps.
      o->setPositionAndRotation(o->position() + heading * s * dt,
                                glm::normalize(kit::yawRotation(yawRate * dt) * o->rotation()));
    }
  }
}

void TrafficController::fixedUpdate() {
  const float dt = runtime().time().fixedDeltaTime();
  drive(cars_, vehicleSpeed, dt);
  drive(walkers_, pedestrianSpeed, dt);
}

// ---- DistanceDespawn ----

void DistanceDespawn::reflect(ClassBuilder<DistanceDespawn>& b) {
  b.field("distance", &DistanceDespawn::distance)
      .field("player", &DistanceDespawn::player)
      .field("viewAngle", &DistanceDespawn::viewAngle);
}

namespace {
SceneObject& carOf(const Component& c) {
  auto v = c.object().getComponentInParent<Vehicle>();
  return v ? v->object() : c.object();
}
}  // namespace

bool DistanceDespawn::shouldRemove() const {
  SceneObject& car = carOf(*this);
  if (auto v = car.getComponent<Vehicle>(); v && v->drivenByPlayer()) return false;
  SceneObject* cam = runtime().findWithTag("MainCamera");
  // Without a set player the camera is the point to measure from. Without a camera the view test
  // is skipped and distance alone decides.
  SceneObject* p = player ? player.get() : cam;
  if (!p) return false;  // nobody to be far from
  if (glm::distance(p->position(), car.position()) <= distance) return false;
  if (cam) {
    const Vec3 to = car.position() - cam->position();
    const float len = glm::length(to);
    if (len <= 1e-6f) return false;
    // Rounding can push the dot product just past 1, where acos gives NaN; the comparison below
    // would then fail and a car straight ahead would be removed.
    const float cosAngle = std::clamp(glm::dot(to / len, glm::normalize(cam->forward())), -1.0f, 1.0f);
    // viewAngle is the full width: 120 keeps cars up to 60 degrees off the camera's forward
    // direction.
    if (std::acos(cosAngle) * kit::kDegPerRad <= viewAngle * 0.5f) return false;  // in view
  }
  return true;
}

void DistanceDespawn::update() {
  SceneObject& car = carOf(*this);
  if (!car.destroyPending() && shouldRemove()) runtime().destroy(car);
}

}  // namespace eng
