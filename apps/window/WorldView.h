#pragma once
// Draws the loaded scenes: every renderer as its generated model or shape, the vehicles, people,
// water, coins and story spots the data leaves bare as what they are, a ground to the horizon under
// a sky that follows the sun, with shadows cast from the sun's shadow map onto whatever lies below.
// Everything is sent as instances of a few primitive meshes, one draw call per mesh and pass. It
// only reads the runtime.
#include <array>
#include <string>
#include <vector>

#include "apps/window/GlApi.h"
#include "apps/window/Meshes.h"
#include "apps/window/Models.h"
#include "engine/math/Types.h"

namespace eng {
class Runtime;
class Camera;
class SceneObject;
class Renderer;
}  // namespace eng

namespace citygame {

struct ViewStats {
  int drawn = 0;      // objects drawn
  int culled = 0;
  int instances = 0;  // primitive instances sent
  int drawCalls = 0;
  int renderHeight = 0;  // lines the world was drawn at
  int lights = 0;
  bool shadows = false;
};

class WorldView {
 public:
  // `gles` picks the shading language of an OpenGL ES 3.0 context.
  explicit WorldView(bool gles);
  ~WorldView();

  // Draws into the window's framebuffer of `width` x `height` pixels. A game that lowered its
  // resolution (the quality tiers do) is drawn at that many lines and scaled up to the window.
  ViewStats draw(eng::Runtime& runtime, int width, int height);
  void setShowTriggers(bool on) { showTriggers_ = on; }
  bool showTriggers() const { return showTriggers_; }

  // Draw calls and instances per frame drawn so far, for the window's summary line.
  double meanDrawCalls() const { return frames_ ? double(drawCalls_) / double(frames_) : 0.0; }
  double meanInstances() const { return frames_ ? double(instances_) / double(frames_) : 0.0; }

  // Where the last frame was seen from.
  eng::Vec3 eye() const { return eye_; }

  // The last frame's view-projection, for placing screen markers. false when nothing was drawn.
  bool project(eng::Vec3 world, float& x, float& y, bool& inFront) const;

 private:
  enum class Pass { Opaque, Blended, Glow };
  // Surfaces are shaded by one program per group (plain, walls, ground, water, light beams), so a
  // pixel runs only the pattern it shows.
  static constexpr std::size_t kGroups = 5;
  static constexpr std::size_t kPrims = std::size_t(Prim::Count);
  struct Batch {
    std::vector<Instance> items;
  };
  using Batches = std::array<Batch, kGroups * kPrims>;

  ViewStats drawWorld(eng::Runtime& runtime, int width, int height);
  ViewStats drawScene(eng::Runtime& runtime, int width, int height);
  bool ensureTarget(int width, int height);
  void collect(eng::Runtime& runtime, const eng::Vec3& eye, const eng::Camera* camera, ViewStats& stats);
  void add(Pass pass, Prim prim, const eng::Mat4& model, eng::Color color, Surface surface, float glow);
  void addModel(const Model& model, const eng::Mat4& world, eng::Vec3 stretch, eng::Vec3 origin, eng::Color paint,
                const Pose& pose);
  void addFitted(const Model& model, const eng::SceneObject& object, eng::Color paint, const Pose& pose);
  void addShape(const eng::Renderer& renderer, eng::Color color, bool textured);
  void keepLamp(eng::Vec3 at);
  void drawPass(Pass pass, ViewStats& stats);
  void drawBatches(const Batches& batches, ViewStats& stats);
  void ensureShadowMap();

  bool gles_;
  std::array<GLuint, kGroups> programs_{};
  GLuint shadowProgram_ = 0, skyProgram_ = 0, skyVao_ = 0;
  MeshCache meshes_;
  Batches opaque_, mirrored_, blended_, glow_;
  bool showTriggers_ = false;
  eng::Mat4 viewProj_{1.0f};
  int width_ = 0, height_ = 0;
  GLuint fbo_ = 0, colour_ = 0, depth_ = 0;
  int targetW_ = 0, targetH_ = 0;
  GLuint shadowFbo_ = 0, shadowTex_ = 0;
  bool drawnOnce_ = false;
  float groundY_ = 0.0f;
  long long frames_ = 0, drawCalls_ = 0, instances_ = 0;
  eng::Vec3 eye_{0.0f};
  std::array<std::pair<float, eng::Vec3>, 8> lamps_{};
  int lampCount_ = 0;
  std::array<glm::vec4, 6> planes_{};
  eng::Mat4 lightView_{1.0f};
  glm::vec2 shadowCentre_{0.0f};
  bool castShadows_ = false;
  double time_ = 0.0;

  struct Uniforms {
    GLint viewProj, lightProj, ambient, sunDir, sunColor, pointCount, pointPos, pointColor, fogColor, fogNear, fogFar,
        eye, night, time, shadowMap, shadows, skyTop;
  };
  std::array<Uniforms, kGroups> u_{};
  GLint shadowViewProj_ = -1;
  struct SkyUniforms {
    GLint invViewProj, top, horizon, sunDir, night, time;
  } sky_{};
};

}  // namespace citygame
