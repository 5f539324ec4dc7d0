#pragma once
namespace eng {

class Scene;
class SceneObject;
class Runtime;

// An engine facility with hooks into the frame (physics, animation, audio, input, ads...). Hooks run
// in the order subsystems were added; see the frame order in Runtime.h.
class Subsystem {
 public:
  virtual ~Subsystem() = default;
  virtual void beginFrame() {}              // before anything else of the frame (input)
  virtual void fixedStep(float dt) {}       // after the components' fixed updates; report contacts here
  virtual void update(float dt) {}          // after the components' updates (animation, audio)
  virtual void lateUpdate(float dt) {}      // after the components' late updates
  virtual void endFrame() {}                // after destructions and scene loads
  virtual void sceneLoaded(Scene& scene) {}
  virtual void sceneUnloading(Scene& scene) {}
  virtual void objectActivityChanged(SceneObject& object) {}
  virtual void objectDestroying(SceneObject& object) {}
};

}  // namespace eng
