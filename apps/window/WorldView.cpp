#include "apps/window/WorldView.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stdexcept>

#include "engine/app/Application.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

namespace citygame {

namespace {

constexpr int kMaxPointLights = 8;

// Written in the subset both desktop 3.3 core and ES 3.0 accept; only the version line differs.
const char* kVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  vWorld = world.xyz;
  vNormal = mat3(uModel) * aNormal;
  gl_Position = uViewProj * world;
}
)";

const char* kFragment = R"(
precision mediump float;
in vec3 vNormal;
in vec3 vWorld;
uniform vec4 uColor;
uniform vec3 uAmbient;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform int uPointCount;
uniform vec4 uPointPos[8];
uniform vec3 uPointColor[8];
uniform int uPattern;
uniform int uFlat;
uniform vec3 uFogColor;
uniform float uFogFar;
uniform vec3 uEye;
out vec4 fragColor;
void main() {
  if (uFlat == 1) { fragColor = uColor; return; }
  vec3 n = normalize(vNormal);
  vec3 light = uAmbient + uSunColor * max(dot(n, -uSunDir), 0.0);
  for (int i = 0; i < 8; ++i) {
    if (i >= uPointCount) break;
    vec3 d = uPointPos[i].xyz - vWorld;
    float dist = length(d);
    float fall = clamp(1.0 - dist / uPointPos[i].w, 0.0, 1.0);
    light += uPointColor[i] * fall * fall * max(dot(n, d / max(dist, 0.001)), 0.0);
  }
  vec3 base = uColor.rgb;
  if (uPattern == 1) {
    vec3 cell = floor(vWorld * 0.5 + 0.001);
    base *= mod(cell.x + cell.y + cell.z, 2.0) < 1.0 ? 1.0 : 0.8;
  }
  vec3 lit = base * light;
  float fog = clamp(length(vWorld - uEye) / uFogFar, 0.0, 1.0);
  fragColor = vec4(mix(lit, uFogColor, fog * fog * fog), uColor.a);
}
)";

GLuint compile(GLenum kind, const std::string& source) {
  const GLuint s = gl::CreateShader(kind);
  const char* text = source.c_str();
  gl::ShaderSource(s, 1, &text, nullptr);
  gl::CompileShader(s);
  GLint ok = 0;
  gl::GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    gl::GetShaderInfoLog(s, sizeof log, nullptr, log);
    throw std::runtime_error(std::string("shader does not compile: ") + log);
  }
  return s;
}

eng::Vec3 rgb(eng::Color c, float scale = 1.0f) { return {c.r * scale, c.g * scale, c.b * scale}; }

// The sky follows the sun: the brighter the sun and the ambient light, the brighter the blue.
eng::Vec3 skyColour(eng::Vec3 ambient, float sun) {
  const float day = std::clamp(sun * 0.6f + (ambient.r + ambient.g + ambient.b) / 3.0f, 0.0f, 1.0f);
  return glm::mix(eng::Vec3(0.02f, 0.03f, 0.08f), eng::Vec3(0.45f, 0.65f, 0.9f), day);
}

// Flattens geometry onto the ground plane y = 0 along the light: cheap shadows that read well on
// flat streets.
eng::Mat4 planarShadow(eng::Vec3 lightDir) {
  eng::Vec3 l = -lightDir;
  if (l.y < 0.1f) l.y = 0.1f;
  eng::Mat4 m(1.0f);
  m[1][0] = -l.x / l.y;
  m[1][1] = 0.0f;
  m[1][2] = -l.z / l.y;
  m[3][1] = 0.04f;  // just above the ground and road surfaces, so it does not fight with them
  return m;
}

// Ground, roads and pavements lie on the shadow plane: only what stands up from it casts.
bool castsShadow(const eng::Mat4& model) {
  const float height = glm::length(eng::Vec3(model[1]));
  return model[3].y > 0.1f && height > 0.2f;
}

}  // namespace

WorldView::WorldView(bool gles) : gles_(gles) {
  const std::string version = gles_ ? "#version 300 es\n" : "#version 330 core\n";
  const GLuint vs = compile(GL_VERTEX_SHADER, version + kVertex);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, version + kFragment);
  program_ = gl::CreateProgram();
  gl::AttachShader(program_, vs);
  gl::AttachShader(program_, fs);
  gl::LinkProgram(program_);
  gl::DeleteShader(vs);
  gl::DeleteShader(fs);
  GLint ok = 0;
  gl::GetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) throw std::runtime_error("shader program does not link");
  auto at = [&](const char* name) { return gl::GetUniformLocation(program_, name); };
  u_ = {at("uModel"),      at("uViewProj"),   at("uColor"),      at("uAmbient"), at("uSunDir"),
        at("uSunColor"),   at("uPointCount"), at("uPointPos"),   at("uPointColor"),
        at("uPattern"),    at("uFogColor"),   at("uFogFar"),     at("uEye"),     at("uFlat")};
}

WorldView::~WorldView() {
  if (fbo_) gl::DeleteFramebuffers(1, &fbo_);
  if (colour_) gl::DeleteRenderbuffers(1, &colour_);
  if (depth_) gl::DeleteRenderbuffers(1, &depth_);
  gl::DeleteProgram(program_);
}

bool WorldView::ensureTarget(int width, int height) {
  if (fbo_ && targetW_ == width && targetH_ == height) return true;
  if (!fbo_) {
    gl::GenFramebuffers(1, &fbo_);
    gl::GenRenderbuffers(1, &colour_);
    gl::GenRenderbuffers(1, &depth_);
  }
  gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  gl::BindRenderbuffer(GL_RENDERBUFFER, colour_);
  gl::RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
  gl::BindRenderbuffer(GL_RENDERBUFFER, depth_);
  gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  const bool ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  targetW_ = width;
  targetH_ = height;
  return ok;
}

ViewStats WorldView::draw(eng::Runtime& rt, int width, int height) {
  const auto* app = eng::Application::of(rt);
  const int lines = app && app->height() > 0 ? std::min(height, app->height()) : height;
  if (lines >= height || height <= 0) {
    ViewStats stats = drawScene(rt, width, height);
    stats.renderHeight = height;
    return stats;
  }
  const int w = std::max(1, int(std::lround(double(width) * lines / height)));
  if (!ensureTarget(w, lines)) {
    ViewStats stats = drawScene(rt, width, height);
    stats.renderHeight = height;
    return stats;
  }
  gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  ViewStats stats = drawScene(rt, w, lines);
  stats.renderHeight = lines;
  // Markers are placed on the window, not on the smaller picture.
  width_ = width;
  height_ = height;
  gl::BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  gl::BlitFramebuffer(0, 0, w, lines, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::Viewport(0, 0, width, height);
  return stats;
}

void WorldView::collect(eng::Runtime& rt, const eng::Vec3& eye, const eng::Camera* camera, ViewStats& stats) {
  items_.clear();
  auto visible = [&](const eng::SceneObject& o) {
    if (!camera) return true;
    const float limit = camera->cullDistanceOf(o.layer());
    if (glm::distance(o.position(), eye) > limit) {
      ++stats.culled;
      return false;
    }
    return true;
  };
  for (eng::Renderer* r : rt.componentsOf<eng::Renderer>()) {
    if (!r->enabled() || !visible(r->object())) continue;
    const auto& slots = r->sharedMaterials();
    const eng::Material* m = slots.empty() ? nullptr : slots.front().get();
    const eng::Color c = m ? m->color() : eng::Color{0.7f, 0.7f, 0.7f, 1.0f};
    const eng::Mat4 model = r->object().localToWorld();
    items_.push_back({model, c, &meshes_.shape(r->mesh), m && m->mainTexture() != nullptr, c.a < 0.99f,
                      castsShadow(model)});
  }
  for (eng::Collider* col : rt.componentsOf<eng::Collider>()) {
    if (!col->enabled()) continue;
    if (col->isTrigger && !showTriggers_) continue;
    const eng::SceneObject& o = col->object();
    if (!col->isTrigger && o.getComponent<eng::Renderer>()) continue;  // the renderer stands for it
    if (!visible(o)) continue;
    const eng::ColliderShape s = col->shape();
    eng::Mat4 model = glm::translate(o.localToWorld(), col->center.get());
    const GpuMesh* mesh = nullptr;
    switch (s.kind) {
      case eng::ColliderShape::Kind::Box:
        model = glm::scale(model, s.size);
        mesh = &meshes_.shape(eng::MeshShape::Cube);
        break;
      case eng::ColliderShape::Kind::Sphere:
        model = glm::scale(model, eng::Vec3(s.radius * 2));
        mesh = &meshes_.shape(eng::MeshShape::Sphere);
        break;
      case eng::ColliderShape::Kind::Capsule: mesh = &meshes_.capsule(s.radius, s.height); break;
    }
    const eng::Color c = col->isTrigger ? eng::Color{0.2f, 0.9f, 0.3f, 0.25f} : eng::Color{0.62f, 0.62f, 0.64f, 1.0f};
    items_.push_back({model, c, mesh, false, col->isTrigger, !col->isTrigger && castsShadow(model)});
  }
  // Opaque first, then see-through ones over them.
  std::stable_partition(items_.begin(), items_.end(), [](const Item& i) { return !i.translucent; });
  stats.drawn = int(items_.size());
}

void WorldView::drawItems(const Item* first, const Item* last, bool shadowPass) {
  for (const Item* it = first; it != last; ++it) {
    const Item& i = *it;
    if (shadowPass && i.translucent) continue;
    gl::UniformMatrix4fv(u_.model, 1, GL_FALSE, glm::value_ptr(i.model));
    if (!shadowPass) {
      const float c[4] = {i.color.r, i.color.g, i.color.b, i.color.a};
      gl::Uniform4fv(u_.color, 1, c);
      gl::Uniform1i(u_.pattern, i.textured ? 1 : 0);
    }
    i.mesh->draw();
  }
}

ViewStats WorldView::drawScene(eng::Runtime& rt, int width, int height) {
  ViewStats stats;
  width_ = width;
  height_ = height;
  // The same choice of camera as the scenarios' "inView".
  const eng::Camera* camera = eng::Camera::active(rt);
  const eng::Vec3 eye = camera ? camera->object().position() : eng::Vec3(0, 2, -10);
  const float nearClip = camera ? std::max(0.01f, camera->nearClipPlane()) : 0.3f;
  const float farClip = camera ? std::max(nearClip + 1.0f, camera->farClipPlane()) : 1000.0f;
  const float aspect = height > 0 ? float(width) / float(height) : 1.0f;
  viewProj_ = camera ? camera->viewProjection(aspect)
                     : glm::perspectiveLH_NO(glm::radians(60.0f), aspect, nearClip, farClip) *
                           glm::lookAtLH(eye, eye + eng::Vec3(0, 0, 1), eng::Vec3(0, 1, 0));
  drawnOnce_ = true;

  // The sun is the brightest directional light; point lights nearest the eye come next.
  eng::Vec3 sunDir(0.3f, -1.0f, 0.2f), sunColour(0.0f);
  float sunIntensity = 0.0f;
  bool shadows = false;
  std::vector<std::pair<float, const eng::Light*>> points;
  for (eng::Light* l : rt.componentsOf<eng::Light>()) {
    if (!l->enabled()) continue;
    if (l->type() == eng::LightType::Directional) {
      if (l->intensity() > sunIntensity) {
        sunIntensity = l->intensity();
        sunDir = glm::normalize(l->object().forward());
        sunColour = rgb(l->color(), l->intensity());
        shadows = l->shadows() != eng::LightShadows::None;
      }
    } else {
      points.emplace_back(glm::distance(l->object().position(), eye), l);
    }
  }
  std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (points.size() > std::size_t(kMaxPointLights)) points.resize(kMaxPointLights);
  stats.lights = int(points.size()) + (sunIntensity > 0 ? 1 : 0);
  stats.shadows = shadows;

  const eng::Vec3 ambient = rgb(eng::Lighting::ambient(rt));
  const eng::Vec3 sky = skyColour(ambient, sunIntensity);
  gl::Viewport(0, 0, width, height);
  gl::ClearColor(sky.r, sky.g, sky.b, 1.0f);
  gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  gl::Enable(GL_DEPTH_TEST);
  gl::Disable(GL_CULL_FACE);  // graybox shapes are closed; both sides lit keeps inverted scales right

  collect(rt, eye, camera, stats);

  gl::UseProgram(program_);
  gl::UniformMatrix4fv(u_.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj_));
  gl::Uniform3fv(u_.ambient, 1, glm::value_ptr(ambient));
  gl::Uniform3fv(u_.sunDir, 1, glm::value_ptr(sunDir));
  gl::Uniform3fv(u_.sunColor, 1, glm::value_ptr(sunColour));
  gl::Uniform3fv(u_.fogColor, 1, glm::value_ptr(sky));
  gl::Uniform1f(u_.fogFar, farClip);
  gl::Uniform3fv(u_.eye, 1, glm::value_ptr(eye));
  gl::Uniform1i(u_.flat, 0);
  float pos[kMaxPointLights * 4] = {};
  float col[kMaxPointLights * 3] = {};
  for (std::size_t i = 0; i < points.size(); ++i) {
    const eng::Light* l = points[i].second;
    const eng::Vec3 p = l->object().position();
    pos[i * 4 + 0] = p.x, pos[i * 4 + 1] = p.y, pos[i * 4 + 2] = p.z, pos[i * 4 + 3] = std::max(0.1f, l->range());
    const eng::Vec3 c = rgb(l->color(), l->intensity());
    col[i * 3 + 0] = c.r, col[i * 3 + 1] = c.g, col[i * 3 + 2] = c.b;
  }
  gl::Uniform1i(u_.pointCount, int(points.size()));
  gl::Uniform4fv(u_.pointPos, kMaxPointLights, pos);
  gl::Uniform3fv(u_.pointColor, kMaxPointLights, col);

  gl::Disable(GL_BLEND);
  // collect() put the opaque items first.
  const Item* begin = items_.data();
  const Item* end = begin + items_.size();
  const Item* firstTranslucent = std::find_if(begin, end, [](const Item& i) { return i.translucent; });
  drawItems(begin, firstTranslucent, false);

  if (shadows && sunIntensity > 0) {
    // Each pixel darkened once, however many shapes cast onto it.
    gl::Enable(GL_BLEND);
    gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl::Enable(GL_STENCIL_TEST);
    gl::StencilFunc(GL_EQUAL, 0, 0xFF);
    gl::StencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    gl::DepthMask(GL_FALSE);
    gl::Uniform1i(u_.flat, 1);
    const float shade[4] = {0.0f, 0.0f, 0.0f, 0.35f};
    gl::Uniform4fv(u_.color, 1, shade);
    const eng::Mat4 flatten = planarShadow(sunDir);
    for (const Item* it = begin; it != firstTranslucent; ++it) {
      const Item& i = *it;
      if (!i.castsShadow) continue;
      const eng::Mat4 m = flatten * i.model;
      gl::UniformMatrix4fv(u_.model, 1, GL_FALSE, glm::value_ptr(m));
      i.mesh->draw();
    }
    gl::Uniform1i(u_.flat, 0);
    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_STENCIL_TEST);
  }

  gl::Enable(GL_BLEND);
  gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl::DepthMask(GL_FALSE);
  drawItems(firstTranslucent, end, false);
  gl::DepthMask(GL_TRUE);
  gl::Disable(GL_BLEND);
  gl::BindVertexArray(0);
  gl::UseProgram(0);
  return stats;
}

bool WorldView::project(eng::Vec3 world, float& x, float& y, bool& inFront) const {
  if (!drawnOnce_) return false;
  const glm::vec4 clip = viewProj_ * glm::vec4(world, 1.0f);
  inFront = clip.w > 0.0f;
  const float w = std::abs(clip.w) < 1e-6f ? 1e-6f : std::abs(clip.w);
  x = (clip.x / w * 0.5f + 0.5f) * float(width_);
  y = (1.0f - (clip.y / w * 0.5f + 0.5f)) * float(height_);
  return true;
}

}  // namespace citygame
