#pragma once
// Shows controls only where they apply: its targets are shown while a collider tagged with one of
// `tags` is inside this object's trigger volume, and hidden when the last one has left (the home's
// actions while the player is indoors, "Race car" beside the race car). Scene data:
//   {"type": "VolumePrompt", "tags": ["dambul"], "targets": ["Story/Home Interior/Controls"]}
// A collider that went away without leaving (its object hidden, as the player is while driving)
// still counts until another one leaves, so a control for getting out stays up while driving.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflection.h"

namespace eng {

class VolumePrompt final : public Component {
 public:
  std::vector<std::string> tags;
  std::vector<Ref<SceneObject>> targets;

  bool occupied() const { return !inside_.empty(); }

  static void reflect(ClassBuilder<VolumePrompt>& b);

 protected:
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

 private:
  bool counts(const SceneObject& o) const;

  std::vector<Handle> inside_;  // distinct objects; kept small (a player, a car)
};

}  // namespace eng
