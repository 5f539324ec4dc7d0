#pragma once
// Draws the loaded scenes in graybox: every renderer as its shape and every solid collider that has
// no renderer, in its material's colour, lit by the scene's lights and ambient colour, through the
// active camera with its far clip and per-layer cull distances. It only reads the runtime.
#include <string>
#include <vector>

#include "apps/window/GlApi.h"
#include "apps/window/Meshes.h"
#include "engine/math/Types.h"

namespace eng {
class Runtime;
class Camera;
}  // namespace eng

namespace citygame {

struct ViewStats {
  int drawn = 0;
  int culled = 0;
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

  // The last frame's view-projection, for placing screen markers. false when nothing was drawn.
  bool project(eng::Vec3 world, float& x, float& y, bool& inFront) const;

 private:
  struct Item {
    eng::Mat4 model;
    eng::Color color;
    const GpuMesh* mesh;
    bool textured;
    bool translucent;
    bool castsShadow;
  };

  ViewStats drawScene(eng::Runtime& runtime, int width, int height);
  bool ensureTarget(int width, int height);
  void collect(eng::Runtime& runtime, const eng::Vec3& eye, const eng::Camera* camera, ViewStats& stats);
  void drawItems(const Item* first, const Item* last, bool shadowPass);

  bool gles_;
  GLuint program_ = 0;
  MeshCache meshes_;
  std::vector<Item> items_;
  bool showTriggers_ = false;
  eng::Mat4 viewProj_{1.0f};
  int width_ = 0, height_ = 0;
  GLuint fbo_ = 0, colour_ = 0, depth_ = 0;
  int targetW_ = 0, targetH_ = 0;
  bool drawnOnce_ = false;

  struct Uniforms {
    GLint model, viewProj, color, ambient, sunDir, sunColor, pointCount, pointPos, pointColor, pattern, fogColor,
        fogFar, eye, flat;
  } u_{};
};

}  // namespace citygame
