#pragma once
// City traffic: waypoint paths, the controller that keeps cars and pedestrians on them, and the
// despawn rule for cars far from the player and out of sight.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Types.h"

namespace eng {

// A point of a path; `next` continues it (empty: the path ends here and turns back to its start).
class TrafficWaypoint : public Component {
 public:
  Ref<TrafficWaypoint> next;

  static void reflect(ClassBuilder<TrafficWaypoint>& b) { b.field("next", &TrafficWaypoint::next); }
};

// Keeps at most `maxVehicles` traffic cars (Vehicle status 2) and `maxPedestrians` pedestrians
// moving along the paths, spawning one of each kind per `spawnInterval` from the templates listed
// (chosen at random) at a random point of a random path. Lowering a maximum removes the newest extra
// ones at the next update. A path is an object with a TrafficWaypoint (followed through `next`) or,
// without one, the object's children in order; the last point leads back to the first.
//
// Cars are driven in this component's fixed update through their Rigidbody's velocity and angular
// velocity (their placement without one). The controller is created before the cars it spawns, so a
// script on a car that sets the body's velocity every step runs later and overrides the traffic.
// A car whose status stops being 2 (the player took it) is no longer traffic: it is let go.
class TrafficController : public Component {
 public:
  int maxVehicles = 6;
  int maxPedestrians = 6;
  std::vector<std::string> vehicleTemplates;
  std::vector<std::string> pedestrianTemplates;
  std::vector<Ref<SceneObject>> vehiclePaths;
  std::vector<Ref<SceneObject>> pedestrianPaths;
  float vehicleSpeed = 8.0f;      // units per second
  float pedestrianSpeed = 1.4f;
  float turnRate = 90.0f;         // degrees per second at most
  float arriveRadius = 2.0f;      // a point counts as reached this close (on the ground plane)
  float spawnInterval = 0.5f;     // seconds of game time between spawns of one kind

  std::size_t vehicleCount() const;
  std::size_t pedestrianCount() const;
  std::vector<SceneObject*> vehicles() const;
  std::vector<SceneObject*> pedestrians() const;

  static void reflect(ClassBuilder<TrafficController>& b);

 protected:
  void onStart() override;
  void update() override;
  void fixedUpdate() override;

 private:
  struct Path {
    std::vector<Vec3> points;
  };
  struct Agent {
    Ref<SceneObject> object;
    std::size_t path = 0;
    std::size_t point = 0;  // the point it is heading for
  };
  struct Kind {
    std::vector<Path> paths;
    std::vector<Agent> agents;
    double nextSpawn = 0.0;
  };

  static std::vector<Path> readPaths(const std::vector<Ref<SceneObject>>& roots);
  void prune(Kind& k, bool vehicles);
  void trim(Kind& k, int max);
  void spawn(Kind& k, const std::vector<std::string>& templates, bool vehicle);
  void drive(Kind& k, float speed, float dt);

  Kind cars_;
  Kind walkers_;
  std::set<std::string, std::less<>> warned_;
};

// Removes its car (the object of the Vehicle on it or above it; else its own object) once it is
// farther than `distance` from the player (`player`, or the camera tagged "MainCamera") and outside
// the camera's view cone (`viewAngle` degrees wide, around the camera's forward direction). A car
// the player drives (status 3) is never removed. Disabled, it removes nothing.
class DistanceDespawn : public Component {
 public:
  float distance = 120.0f;
  Ref<SceneObject> player;
  float viewAngle = 120.0f;

  // The rule, without removing anything.
  bool shouldRemove() const;

  static void reflect(ClassBuilder<DistanceDespawn>& b);

 protected:
  void update() override;
};

}  // namespace eng
