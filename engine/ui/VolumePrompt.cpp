/*
 * Keeps a list of the tagged objects inside the trigger and switches the targets on at each
 * counted entry and off once an exit leaves the list empty.
 */
#include "engine/ui/VolumePrompt.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"

namespace eng {

bool VolumePrompt::counts(const SceneObject& o) const {
  return std::find(tags.begin(), tags.end(), o.tag()) != tags.end();
}

void VolumePrompt::onTriggerEnter(Collider& other) {
  const SceneObject& o = other.object();
  if (!counts(o)) return;
  // Each object is listed once, so a repeated entry leaves no second handle to keep the targets
  // shown.
  if (std::find(inside_.begin(), inside_.end(), o.handle()) == inside_.end()) inside_.push_back(o.handle());
  setActiveAll(targets, true);
}

void VolumePrompt::onTriggerExit(Collider& other) {
  const SceneObject& o = other.object();
  if (!counts(o)) return;
  inside_.erase(std::remove(inside_.begin(), inside_.end(), o.handle()), inside_.end());
  if (inside_.empty()) setActiveAll(targets, false);
}

void VolumePrompt::reflect(ClassBuilder<VolumePrompt>& b) {
  b.field("tags", &VolumePrompt::tags).field("targets", &VolumePrompt::targets);
}

}  // namespace eng
