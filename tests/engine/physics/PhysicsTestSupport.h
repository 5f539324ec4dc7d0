#pragma once
// Small helpers shared by the physics tests: a component that records what reaches it.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"

namespace physics_test {

class Recorder : public eng::Component {
 public:
  std::vector<std::string> events;
  static void reflect(eng::ClassBuilder<Recorder>&) {}

 protected:
  void onTriggerEnter(eng::Collider& other) override { events.push_back("enter " + other.object().name()); }
  void onTriggerExit(eng::Collider& other) override { events.push_back("exit " + other.object().name()); }
  void onCollisionEnter(const eng::Collision& c) override { events.push_back("hit " + c.other->name()); }
};

}  // namespace physics_test
