#pragma once
#include <vector>

#include "engine/core/ComponentList.h"
#include "engine/core/Subsystem.h"

namespace eng {

class AudioSource;
class Runtime;

// Moves every audio source that is on forward by the frame's game time, after the components'
// updates. No sound output here: the sources' state and the trace are what a mixer would read.
class AudioSystem : public Subsystem {
 public:
  explicit AudioSystem(Runtime& runtime) : runtime_(runtime) {}
  static AudioSystem* of(Runtime& runtime);

  void update(float dt) override;

  // Every audio source on the active objects of all loaded scenes (switched on or not), in scene
  // and hierarchy order.
  std::vector<AudioSource*> activeSources() const;

  ComponentList<AudioSource>& sources() { return sources_; }

 private:
  Runtime& runtime_;
  ComponentList<AudioSource> sources_;
  std::vector<Ref<AudioSource>> pass_;  // this frame's sources; its storage is kept
};

}  // namespace eng
