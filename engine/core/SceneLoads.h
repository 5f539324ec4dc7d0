#pragma once
namespace eng {

// The scene layer as the runtime sees it. The runtime knows nothing of scene files; the scene layer
// installs itself (installScenes) and the runtime hands it the frame's end, where loads asked for
// during the frame take effect.
class SceneLoads {
 public:
  virtual ~SceneLoads() = default;
  // Between the frame's destructions and the destructions the loads themselves ask for.
  virtual void applyPending() = 0;
};

}  // namespace eng
