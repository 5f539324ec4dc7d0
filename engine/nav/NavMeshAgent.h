#pragma once
// Walks its object along paths on the navigation mesh at `speed`, turning at `angularSpeed`,
// while the component is enabled. The object stands `baseOffset` above the mesh.
//
// On an object with a dynamic Rigidbody the agent drives the body: while it steers along a path it
// makes the body kinematic (so gravity and pushes do not fight it), and hands it back to physics,
// dynamic and at rest, when the path ends, is reset, or the agent is disabled.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Reflection.h"
#include "engine/math/Types.h"

namespace eng {

class Rigidbody;

class NavMeshAgent : public Component {
 public:
  enum PathStatus { Complete, Partial, Invalid };

  float speed = 3.5f;
  float angularSpeed = 120.0f;  // degrees per second
  float stoppingDistance = 0.0f;
  float baseOffset = 0.0f;

  // Plans a path from where the agent stands to the point on the mesh nearest `target`. False
  // (with one log line, and the agent standing still) when there is no mesh near the target or
  // the agent is not on the mesh.
  bool setDestination(Vec3 target);
  Vec3 destination() const { return destination_; }
  bool hasPath() const { return hasPath_; }
  PathStatus pathStatus() const { return status_; }
  // Along the path from the agent to its end; 0 without a path.
  float remainingDistance() const;
  // Puts the agent at the point on the mesh nearest `position` (or at `position` itself when
  // there is no mesh near it) and drops its path.
  void warp(Vec3 position);
  void resetPath();
  Vec3 velocity() const { return velocity_; }

  static void reflect(ClassBuilder<NavMeshAgent>& b);

 protected:
  void update() override;
  void onDisable() override;

 private:
  Vec3 feet() const;
  void holdBody();
  void releaseBody();

  std::vector<Vec3> corners_;
  std::size_t next_ = 0;  // the corner walked towards
  Vec3 destination_{0.0f};
  Vec3 velocity_{0.0f};
  bool hasPath_ = false;
  PathStatus status_ = Invalid;
  bool warned_ = false;  // one log line per run of failures, not one per frame
  Ref<Rigidbody> held_;  // the body made kinematic while steering
};

}  // namespace eng
