/*
 * Draws the runtime's current scene with OpenGL, using instanced primitives instead of loaded
 * meshes. For each frame it picks a render size, then the camera, sun and nearest lights, then
 * walks the scene's components and sorts everything visible into batches by shader group and
 * primitive. The batches are drawn as shadow map, solid shapes, sky, blended shapes and glow, in
 * that order. Culling reads the eye, the view planes and the light's view from members, so these
 * must be set before the scene is collected. The matrix of the last frame stays behind for placing
 * markers on the window.
 */
#include "apps/window/WorldView.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stdexcept>
#include <string_view>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/app/Application.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/kits/Aircraft.h"
#include "engine/kits/FlyingCarController.h"
#include "engine/kits/Helicopter.h"
#include "engine/kits/ThirdPersonController.h"
#include "engine/kits/Vehicle.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WaterVolume.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/ui/MarkerHud.h"

namespace citygame {

namespace {

// The fragment shader writes this number out as a literal 8 in its arrays and its loop, so the two
// must change together.
constexpr int kMaxPointLights = 8;
// With the reach below, one texel covers 140 m / 1024, about 0.14 m of the scene.
constexpr int kShadowSize = 1024;
constexpr float kShadowReach = 70.0f;  // metres around the view's centre that receive shadows

// Written in the subset both desktop 3.3 core and ES 3.0 accept; only the version line differs.
// The mesh position and the instance's matrix, where the instanced draw binds them: every pass that
// draws the instances (the picture and the shadow map) starts with these.
const char* kInstanceInputs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 iM0;
layout(location = 3) in vec4 iM1;
layout(location = 4) in vec4 iM2;
layout(location = 5) in vec4 iM3;
)";

// Needs kInstanceInputs in front of it for aPos and the matrix columns. Normals are divided by the
// squared scale before the matrix multiplies them: a stretch of 2 gives 2 / 4 = 1/2, which is what
// the inverse transpose would give, without computing one per instance. The 1e-8 floor keeps a
// flattened axis from dividing by zero. vLocal is the mesh position times the scale, so the
// surface patterns are measured in metres and do not stretch with the object.
const char* kVertex = R"(
layout(location = 1) in vec3 aNormal;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec4 iParams;
uniform mat4 uViewProj;
uniform mat4 uLightProj;
out vec3 vNormal;
out vec3 vWorld;
out vec3 vLocal;
out vec3 vLocalN;
flat out vec3 vScale;
flat out vec4 vColor;
flat out vec4 vParams;
out vec4 vShadow;
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 world = m * vec4(aPos, 1.0);
  vec3 scale = vec3(length(iM0.xyz), length(iM1.xyz), length(iM2.xyz));
  vWorld = world.xyz;
  vScale = scale;
  vLocal = aPos * scale;
  vLocalN = aNormal;
  vNormal = mat3(m) * (aNormal / max(scale * scale, vec3(1e-8)));
  vColor = iColor;
  vParams = iParams;
  vShadow = uLightProj * world;
  gl_Position = uViewProj * world;
}
)";

const char* kFragment = R"(
precision highp float;
precision highp sampler2DShadow;
in vec3 vNormal;
in vec3 vWorld;
in vec3 vLocal;
in vec3 vLocalN;
flat in vec3 vScale;
flat in vec4 vColor;
flat in vec4 vParams;
in vec4 vShadow;
uniform vec3 uAmbient;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform int uPointCount;
uniform vec4 uPointPos[8];
uniform vec3 uPointColor[8];
uniform vec3 uFogColor;
uniform vec3 uSkyTop;
uniform float uFogNear;
uniform float uFogFar;
uniform vec3 uEye;
uniform float uNight;
uniform float uTime;
uniform int uShadows;
uniform sampler2DShadow uShadowMap;
out vec4 fragColor;

// Hashes without sines: the software renderers shade these for every pixel.
float hash(vec2 p) {
  vec3 q = fract(vec3(p.xyx) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}
float noise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  f = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash(i), hash(i + vec2(1, 0)), f.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), f.x), f.y);
}
// Distance to the nearest multiple of `step`, for lines.
float stripe(float x, float period, float width) { return step(abs(fract(x / period + 0.5) - 0.5) * period, width); }

void main() {
  int kind = int(vParams.x + 0.5);
  vec3 base = vColor.rgb;
  float alpha = vColor.a;
  float glow = vParams.y;
  vec3 n = normalize(vNormal);
  float shine = 0.0;
  bool top = vLocalN.y > 0.5;
  bool side = abs(vLocalN.y) < 0.5;
#if GROUP == 4
    // A column of light: brightest at its foot, gone at its top.
    float h = clamp(vLocal.y / max(vScale.y, 0.001) + 0.5, 0.0, 1.0);
    float pulse = 0.8 + 0.2 * sin(uTime * 3.0 + vLocal.y * 0.3);
    fragColor = vec4(base * pulse, alpha * (1.0 - h) * (1.0 - h));
    return;
#elif GROUP == 0
  if (kind == 1) {
    vec3 cell = floor(vWorld * 0.5 + 0.001);
    base *= mod(cell.x + cell.y + cell.z, 2.0) < 1.0 ? 1.0 : 0.8;
  } else if (kind == 7) {
    vec3 view = normalize(uEye - vWorld);
    vec3 r = reflect(-view, n);
    base = mix(base, uSkyTop, clamp(r.y * 0.5 + 0.4, 0.0, 1.0) * 0.5);
    shine = 0.9;
  } else if (kind == 10) {
    base *= 0.8 + 0.2 * step(0.5, fract(vLocal.y * 4.0));
  } else if (kind == 11) {
    // The siren's flash: its half of the bar is on while the phase is on its side.
    glow = vParams.y;
    base = mix(base * 0.35, base, glow);
  } else if (kind == 12) {
    base *= 0.8 + 0.2 * stripe(vLocal.y * 3.0 + vLocal.x * 7.0, 1.0, 0.3);
  } else if (kind == 13) {
    base *= 0.75 + 0.35 * noise(vWorld.xz * 1.7 + vWorld.y * 1.3);
  }
#elif GROUP == 1
  {
    if (side) {
      float along = abs(vLocalN.x) > 0.5 ? vLocal.z : vLocal.x;
      float up = vLocal.y + vScale.y * 0.5;
      vec2 cell = vec2(floor(along / 3.0), floor(up / 3.4));
      vec2 f = vec2(fract(along / 3.0), fract(up / 3.4));
      bool window = f.x > 0.18 && f.x < 0.82 && f.y > 0.28 && f.y < 0.82 && up > 3.4 && up < vScale.y - 0.8;
      base *= 0.92 + 0.08 * hash(cell);
      if (up < 3.4) base *= 0.75;
      if (window) {
        float lit = step(0.45, hash(cell + vParams.zw * 0.37 + vLocalN.xz * 5.0));
        base = mix(vec3(0.16, 0.22, 0.3) + uSkyTop * 0.25, vec3(1.0, 0.85, 0.5), lit * uNight);
        glow = lit * uNight * 0.9;
        shine = 0.5;
      }
    } else if (top) {
      base = vec3(0.33, 0.33, 0.35) * (0.85 + 0.15 * noise(vLocal.xz * 0.7));
    }
  }
#elif GROUP == 2
  if (kind == 3) {
    if (top) {
      base *= 0.85 + 0.2 * noise(vWorld.xz * 2.3);
      bool alongX = vScale.x > vScale.z;
      float across = alongX ? vLocal.z : vLocal.x;
      float along = alongX ? vLocal.x : vLocal.z;
      float width = alongX ? vScale.z : vScale.x;
      float length = alongX ? vScale.x : vScale.z;
      if (length > width * 1.6) {
        float centre = step(abs(across), 0.09) * step(0.5, fract(along / 6.0));
        float edge = step(abs(abs(across) - (width * 0.5 - 0.45)), 0.08);
        base = mix(base, vec3(0.92, 0.92, 0.85), max(centre, edge));
      } else {
        // A crossing: zebra stripes near its edges.
        vec2 d = abs(vLocal.xz) - vec2(vScale.x, vScale.z) * 0.5 + 2.2;
        float zebraX = step(0.0, d.x) * step(d.x, 1.6) * step(0.5, fract(vLocal.z / 1.2));
        float zebraZ = step(0.0, d.y) * step(d.y, 1.6) * step(0.5, fract(vLocal.x / 1.2));
        base = mix(base, vec3(0.9), max(zebraX, zebraZ) * step(d.x * d.y, 0.0));
      }
    }
  } else if (kind == 4) {
    if (top) {
      vec2 p = vLocal.xz;
      vec2 edgeDist = vec2(vScale.x, vScale.z) * 0.5 - abs(p);
      float kerb = step(min(edgeDist.x, edgeDist.y), 0.35);
      float grout = max(stripe(vWorld.x, 1.0, 0.03), stripe(vWorld.z, 1.0, 0.03));
      base *= (0.93 + 0.07 * hash(floor(vWorld.xz))) * (1.0 - grout * 0.25);
      base = mix(base, vec3(0.78, 0.77, 0.74), kerb);
    } else {
      base = vec3(0.7, 0.69, 0.66);
    }
  } else {
    base *= 0.85 + 0.35 * noise(vWorld.xz * 0.35);
  }
#elif GROUP == 3
  {
    float w = sin(vWorld.x * 0.9 + uTime * 1.7) + sin(vWorld.z * 1.3 - uTime * 1.3) + sin((vWorld.x + vWorld.z) * 2.1 + uTime * 2.3) * 0.5;
    n = normalize(vec3(cos(vWorld.x * 0.9 + uTime * 1.7) * 0.08, 1.0, cos(vWorld.z * 1.3 - uTime * 1.3) * 0.08));
    // Bright and blue with a moving sheen, so it never reads as the dark grass beside it.
    base = mix(vec3(0.16, 0.46, 0.72), vec3(0.36, 0.68, 0.88), 0.5 + 0.2 * w);
    vec3 view = normalize(uEye - vWorld);
    float fres = pow(1.0 - max(dot(view, n), 0.0), 3.0);
    base = mix(base, uSkyTop * 0.9 + 0.1, fres * 0.6);
    shine = 0.8;
    glow = 0.35 * (1.0 - uNight * 0.7);
    alpha = mix(alpha, 0.95, fres);
  }
#endif
  float lit = 1.0;
  if (uShadows == 1) {
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0) {
      float facing = dot(n, -uSunDir);
      float bias = 0.0008 + 0.002 * (1.0 - clamp(facing, 0.0, 1.0));
      lit = facing <= 0.0 ? 0.0 : texture(uShadowMap, vec3(p.xy, p.z - bias));
    }
  }
  vec3 light = uAmbient + uSunColor * max(dot(n, -uSunDir), 0.0) * lit;
  for (int i = 0; i < 8; ++i) {
    if (i >= uPointCount) break;
    vec3 d = uPointPos[i].xyz - vWorld;
    float dist = length(d);
    float fall = clamp(1.0 - dist / uPointPos[i].w, 0.0, 1.0);
    light += uPointColor[i] * fall * fall * max(dot(n, d / max(dist, 0.001)), 0.0);
  }
  vec3 colour = base * light;
  if (shine > 0.0) {
    vec3 view = normalize(uEye - vWorld);
    vec3 h = normalize(view - uSunDir);
    colour += uSunColor * pow(max(dot(n, h), 0.0), 40.0) * shine * lit;
  }
  if (kind == 8 || kind == 11) colour = mix(colour, base * 1.2, max(glow * uNight, kind == 11 ? glow : 0.0));
  else colour = mix(colour, base, glow);
  float dist = length(vWorld - uEye);
  float fog = clamp((dist - uFogNear) / max(uFogFar - uFogNear, 1.0), 0.0, 1.0);
  fragColor = vec4(mix(colour, uFogColor, fog * fog), alpha);
}
)";

// Shares its inputs with the picture's vertex shader, so both passes place an instance
// identically. Here uViewProj holds the light's matrix.
const char* kShadowVertex = R"(
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0)); }
)";

// The colour goes nowhere, since the shadow framebuffer has no colour buffer; the depth is what
// this pass is for.
const char* kShadowFragment = R"(
precision mediump float;
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// The sky behind everything: drawn where nothing else was, as one triangle over the screen.
const char* kSkyVertex = R"(
out vec2 vClip;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vClip = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Unprojects each pixel on the near and far planes and takes the difference as the view direction,
// so no eye position is needed. Below the horizon `up` clamps to 0 and the colour stays that of
// the horizon. The two sun limits are cosines: the disc is full within about 1.1 degrees of its
// centre and gone by 2. Stars come from hashing cells of the direction, about one cell in 400, and
// they fade out near the horizon.
const char* kSkyFragment = R"(
precision highp float;
in vec2 vClip;
uniform mat4 uInvViewProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uSunDir;
uniform float uNight;
out vec4 fragColor;
float hash(vec3 p) { return fract(sin(dot(p, vec3(127.1, 311.7, 74.7))) * 43758.5453); }
void main() {
  vec4 a = uInvViewProj * vec4(vClip, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(vClip, 1.0, 1.0);
  vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
  float up = clamp(dir.y, 0.0, 1.0);
  vec3 colour = mix(uHorizon, uTop, pow(up, 0.6));
  vec3 sun = -uSunDir;
  float toSun = dot(dir, sun);
  colour += vec3(1.0, 0.9, 0.7) * (smoothstep(0.9994, 0.9998, toSun) + 0.25 * pow(max(toSun, 0.0), 64.0)) * (1.0 - uNight);
  if (uNight > 0.01) {
    // The moon rides opposite the sun; stars come out as the light goes.
    vec3 moon = normalize(vec3(-sun.x, abs(sun.y) + 0.35, -sun.z));
    float toMoon = dot(dir, moon);
    colour += vec3(0.85, 0.88, 0.95) * smoothstep(0.9990, 0.9994, toMoon) * uNight;
    colour += vec3(0.25, 0.3, 0.4) * pow(max(toMoon, 0.0), 200.0) * uNight;
    vec3 cell = floor(dir * 180.0);
    float star = step(0.9975, hash(cell)) * smoothstep(0.02, 0.2, dir.y) * smoothstep(0.45, 0.85, uNight);
    colour += vec3(star) * uNight * (0.6 + 0.4 * hash(cell + 7.0));
  }
  fragColor = vec4(colour, 1.0);
}
)";

// Throws with the driver's log when the source is rejected; the error travels out through the
// WorldView constructor.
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

// `version` must begin with the #version line, which GLSL wants before anything else. It goes in
// front of both stages, so a #define appended to it reaches both as well.
GLuint link(const std::string& version, const std::string& vertex, const char* fragment) {
  const GLuint vs = compile(GL_VERTEX_SHADER, version + vertex);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, version + fragment);
  const GLuint p = gl::CreateProgram();
  gl::AttachShader(p, vs);
  gl::AttachShader(p, fs);
  gl::LinkProgram(p);
  // Attached shaders are just marked here; GL frees them together with the program.
  gl::DeleteShader(vs);
  gl::DeleteShader(fs);
  GLint ok = 0;
  gl::GetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) throw std::runtime_error("shader program does not link");
  return p;
}

// Drops alpha and folds a light's intensity into its colour, so components may exceed 1.
eng::Vec3 rgb(eng::Color c, float scale = 1.0f) { return {c.r * scale, c.g * scale, c.b * scale}; }

// How much of the day is left: 1 in full sun, 0 at night, from the sun's strength and the ambient.
float daylight(eng::Vec3 ambient, float sun) {
  // Sun strength counts for three quarters and ambient for one quarter. A sun of 0.6 gives 0.5
  // here; an ambient mean of 0.23 gives (0.23 - 0.08) / 0.3 = 0.5 below, so the day is 0.5. A sun
  // of 0.2 or weaker adds nothing.
  const float fromSun = std::clamp((sun - 0.2f) / 0.8f, 0.0f, 1.0f);
  const float fromAmbient = std::clamp(((ambient.r + ambient.g + ambient.b) / 3.0f - 0.08f) / 0.3f, 0.0f, 1.0f);
  return std::clamp(fromSun * 0.75f + fromAmbient * 0.25f, 0.0f, 1.0f);
}

// Names of the game's scripts that make a trigger a place the story sends the player to.
bool isStorySpot(const eng::SceneObject& o, bool& coin, bool& mission) {
  // Both flags are reset first, so the caller may read them whatever is returned.
  coin = mission = false;
  bool spot = false;
  for (const eng::Component* c : o.components()) {
    const std::string& name = c->classInfo().name;
    if (name == "Point") {
      spot = true;
      // rfind from position 0 is a prefix test: "Coin 3" matches and "Big Coin" does not.
      coin = o.name().rfind("Coin", 0) == 0;
    } else if (name == "NewMission") {
      spot = mission = true;
    } else if (name == "lvl2" || name == "Helicopter" || name == "Samalot" || name == "Cat_Ad" || name == "Xpvel" ||
               name == "Swimming" || name == "StoreSystem") {
      spot = true;
    }
  }
  return spot;
}

// The look of a character by what its animator plays: the story's people and animals.
const Model* characterLook(const eng::SceneObject& o, const eng::Animator* a) {
  // Matches parts of the controller's name, with a few checks on the object's own name, and is
  // case-sensitive. Without a controller `c` stays empty and just the object-name checks can
  // match. Returns null when nothing fits, and callers must handle that.
  const std::string_view n = o.name();
  std::string_view c;
  if (a && a->controller()) c = a->controller()->name;
  auto has = [](std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; };
  if (c == "Player") return findModel("Player");
  // Must come before the general "Girl" test, which would otherwise claim "Opening Girl",
  // "Drowning Girl" and "Carried Girl".
  if (has(c, "Diana") || has(n, "Diana") || c == "Opening Girl" || c == "Drowning Girl" || c == "Carried Girl")
    return findModel("Diana");
  if (has(c, "Dog")) return findModel("Dog");
  if (has(c, "Cat")) return findModel("Cat");
  if (has(c, "Girl")) return findModel("Girl");
  if (has(c, "Woman") || has(c, "Resident")) return findModel("Woman");
  if (has(c, "Coach") || has(c, "Stroll") || has(c, "Rider") || has(c, "Swimmer") || has(n, "Fisherman") ||
      has(n, "Busker"))
    return findModel("Man");
  return nullptr;
}

// The fairground's parts by what they are in their ride: the data names them by their job (the
// wheel's spokes and gondolas, the booster's plate and crosses, the mouse's track and cars).
const Model* rideLook(const eng::SceneObject& o, const eng::Material* m) {
  // The first material's name must start with "Ride"; everything else is not a ride part and gets
  // null. After that the object's name decides, then the material, and whatever is left becomes a
  // tower.
  if (!m || m->name.rfind("Ride", 0) != 0) return nullptr;
  const std::string_view n = o.name();
  auto starts = [&](std::string_view p) { return n.substr(0, p.size()) == p; };
  if (starts("plattform")) return findModel("Platform");
  if (starts("staender")) return findModel("Wheel Stand");
  if (starts("rad_main")) return findModel("Wheel Rim");
  if (starts("rad_arm")) return findModel("Spoke");
  // "gondel" is matched at the start of the name but "wagen" anywhere in it; a name with both gets
  // the gondola.
  if (starts("gondel") || n.find("wagen") != std::string_view::npos) return findModel(starts("gondel") ? "Gondola" : "Ride Seat");
  if (starts("teller")) return findModel("Ride Hub");
  if (starts("kreuz")) return findModel("Ride Cross");
  if (starts("bahn")) return findModel("Ride Track");
  if (starts("lichter")) return findModel("Ride Bulbs");
  if (m->name == "RidePlatform") return findModel("Platform");
  if (m->name == "RideGondola") return findModel("Ride Seat");
  return findModel("Tower");
}

// What carries its own look over the plain shapes of its parts.
enum class Dress { None, Car, Helicopter, Aeroplane, FlyingCar };

// The order decides for objects with several of these components: a flying car that also has a
// Vehicle must come out as FlyingCar, and the vehicle loop in collect() skips it on the same
// ground.
Dress dressOf(const eng::SceneObject& o) {
  if (o.getComponent<eng::FlyingCarController>()) return Dress::FlyingCar;
  if (o.getComponent<eng::HelicopterMovement>()) return Dress::Helicopter;
  if (o.getComponent<eng::AeroplaneController>()) return Dress::Aeroplane;
  if (o.getComponent<eng::Vehicle>() || o.tag() == "Vehicle") return Dress::Car;
  return Dress::None;
}

// Starts at the parent, so an object's own dress does not count, and climbs at most four levels; a
// part five levels below its vehicle is drawn as an object of its own.
const eng::SceneObject* dressedAncestor(const eng::SceneObject& o) {
  int depth = 0;
  for (const eng::SceneObject* p = o.parent(); p && depth < 4; p = p->parent(), ++depth)
    if (dressOf(*p) != Dress::None) return p;
  return nullptr;
}

// Hashes the name by xor and multiply and takes the remainder by the palette's size, so an object
// keeps its colour from frame to frame without storing it.
eng::Color paletteColour(std::string_view name) {
  static const eng::Color palette[] = {{0.75f, 0.12f, 0.1f, 1}, {0.12f, 0.3f, 0.7f, 1}, {0.9f, 0.9f, 0.88f, 1},
                                       {0.15f, 0.15f, 0.17f, 1}, {0.85f, 0.65f, 0.1f, 1}, {0.2f, 0.5f, 0.3f, 1}};
  std::size_t h = 1469598103u;
  for (char ch : name) h = (h ^ std::size_t(ch)) * 1099511628211u;
  return palette[h % std::size(palette)];
}

float horizontalSpeed(const eng::SceneObject& o) {
  // Leaves out the vertical part, so falling does not look like walking. A kinematic body reports
  // 0 here, and figurePose() then goes by the animation state instead.
  if (auto body = o.getComponent<eng::Rigidbody>())
    if (!body->isKinematic) {
      const eng::Vec3 v = body->velocity();
      return std::sqrt(v.x * v.x + v.z * v.z);
    }
  return 0.0f;
}

// The pose of a figure from what its controller and animator say it is doing.
Pose figurePose(const eng::SceneObject& o, const eng::Animator* a, double time) {
  Pose pose;
  float speed = horizontalSpeed(o);
  bool swimming = false, sitting = false;
  if (auto tpc = o.getComponent<eng::ThirdPersonController>()) swimming = tpc->swimming();
  if (a) {
    // hasParameter is asked first so that controllers without this parameter are left alone.
    if (a->hasParameter("Swiming") && a->getBool("Swiming")) swimming = true;
    const std::string& s = a->currentState();
    auto has = [&](std::string_view part) { return s.find(part) != std::string::npos; };
    if (has("Sit") || has("sitt") || has("Rest")) sitting = true;
    // Figures moved by their animation have no measured speed, so a walking state stands in with
    // 1.3 and, in the next line, a running one with 3.5. A body that really moves keeps its own
    // speed.
    if (speed < 0.1f && (has("Walk") || has("Stroll") || has("RunFwd") || has("Riding"))) speed = 1.3f;
    if (speed < 0.1f && has("Running")) speed = 3.5f;
  }
  // A stride's phase follows the ground covered, so feet keep pace with the body.
  const float covered = glm::dot(o.position(), o.forward());
  const float phase = speed > 0.1f && horizontalSpeed(o) > 0.1f ? covered * 2.2f : float(time) * speed * 2.2f;
  // Swimming wins over sitting, and sitting over walking, so a rider carried along at speed does
  // not swing the legs.
  if (swimming) {
    pose.lean = 1.35f;
    pose.swing = std::sin(float(time) * 3.0f);
    pose.stride = 1.3f;
    pose.armLift = 1.6f;
  } else if (sitting) {
    pose.legLift = 1.5f;
    pose.armLift = 0.4f;
  } else if (speed > 0.1f) {
    pose.swing = std::sin(phase);
    // Above 2.5 metres per second the walk becomes a run: longer strides, and a forward lean in
    // the next line.
    pose.stride = speed > 2.5f ? 0.9f : 0.5f;
    pose.lean = speed > 2.5f ? 0.15f : 0.0f;
  }
  return pose;
}

// The number is both the GROUP the fragment shader is compiled for and the first factor of a
// batch's index. A new Surface lands in group 0 unless it gets a case here.
std::size_t groupOf(Surface s) {
  switch (s) {
    case Surface::Walls: return 1;
    case Surface::Road:
    case Surface::Pavement:
    case Surface::Grass: return 2;
    case Surface::Water: return 3;
    case Surface::Beam: return 4;
    default: return 0;
  }
}

// The ground is the last instance of its batch: it casts no shadow and is drawn after what stands on it.
constexpr std::size_t kGroundBatch = 2 * std::size_t(Prim::Count) + std::size_t(Prim::Quad);

}  // namespace

// Needs a current GL context, and throws when a shader fails to compile or link.
WorldView::WorldView(bool gles) : gles_(gles) {
  const std::string version = gles_ ? "#version 300 es\n" : "#version 330 core\n";
  for (std::size_t g = 0; g < kGroups; ++g) {
    // The GROUP define follows the version line directly, and kInstanceInputs comes ahead of the
    // vertex source that uses it.
    const GLuint p = link(version + "#define GROUP " + std::to_string(g) + "\n", kInstanceInputs + std::string(kVertex), kFragment);
    programs_[g] = p;
    auto at = [&](const char* name) { return gl::GetUniformLocation(p, name); };
    // The list is positional and must keep the order of the fields in Uniforms. A uniform the
    // compiler drops from a group has location -1, and GL ignores values set there.
    u_[g] = {at("uViewProj"), at("uLightProj"), at("uAmbient"), at("uSunDir"),   at("uSunColor"), at("uPointCount"),
             at("uPointPos"), at("uPointColor"), at("uFogColor"), at("uFogNear"), at("uFogFar"),   at("uEye"),
             at("uNight"),    at("uTime"),      at("uShadowMap"), at("uShadows"), at("uSkyTop")};
  }
  shadowProgram_ = link(version, kInstanceInputs + std::string(kShadowVertex), kShadowFragment);
  skyProgram_ = link(version, kSkyVertex, kSkyFragment);
  shadowViewProj_ = gl::GetUniformLocation(shadowProgram_, "uViewProj");
  auto sky = [&](const char* name) { return gl::GetUniformLocation(skyProgram_, name); };
  sky_ = {sky("uInvViewProj"), sky("uTop"), sky("uHorizon"), sky("uSunDir"), sky("uNight"), sky("uTime")};
  // The sky has no vertex attributes, but a core profile refuses to draw without a vertex array
  // bound.
  gl::GenVertexArrays(1, &skyVao_);
  for (auto* batches : {&opaque_, &mirrored_, &blended_, &glow_})
    for (Batch& b : *batches) b.items.reserve(64);
}

// The GL context must still be current. The off-screen target and the shadow map are made on first
// need, so their handles may be zero.
WorldView::~WorldView() {
  if (fbo_) gl::DeleteFramebuffers(1, &fbo_);
  if (colour_) gl::DeleteRenderbuffers(1, &colour_);
  if (depth_) gl::DeleteRenderbuffers(1, &depth_);
  if (shadowFbo_) gl::DeleteFramebuffers(1, &shadowFbo_);
  if (shadowTex_) gl::DeleteTextures(1, &shadowTex_);
  gl::DeleteVertexArrays(1, &skyVao_);
  for (GLuint p : programs_) gl::DeleteProgram(p);
  gl::DeleteProgram(shadowProgram_);
  gl::DeleteProgram(skyProgram_);
}

// Makes the off-screen picture or resizes it: the GL names are created once, and a new size just
// gives them new storage. On that path it ends with the window's framebuffer bound, so the caller
// binds fbo_ itself before drawing.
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

// Runs its body once, on the first frame whose sun casts shadows; the map's size is fixed, so it
// never needs rebuilding.
void WorldView::ensureShadowMap() {
  if (shadowFbo_) return;
  gl::GenTextures(1, &shadowTex_);
  gl::BindTexture(GL_TEXTURE_2D, shadowTex_);
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The shader reads this map through sampler2DShadow, which needs comparison mode: a look-up
  // returns how far the point passes the depth test, not the stored depth. Linear filtering then
  // softens the edge.
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  gl::GenFramebuffers(1, &shadowFbo_);
  gl::BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
  const GLenum none = GL_NONE;
  // With no colour attachment, drawing and reading colour must both be switched off for the
  // framebuffer to be complete.
  gl::DrawBuffers(1, &none);
  gl::ReadBuffer(GL_NONE);
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Adds each frame's draw calls and instances to running totals next to the frame count, for
// averages over the whole run.
ViewStats WorldView::draw(eng::Runtime& rt, int width, int height) {
  ViewStats stats = drawWorld(rt, width, height);
  ++frames_;
  drawCalls_ += stats.drawCalls;
  instances_ += stats.instances;
  return stats;
}

// Draws at the height the game asked for when that is below the window's, then stretches the
// result. A height of 0 or less, or one at least as tall as the window, means drawing straight to
// the window.
ViewStats WorldView::drawWorld(eng::Runtime& rt, int width, int height) {
  const auto* app = eng::Application::of(rt);
  const int lines = app && app->height() > 0 ? std::min(height, app->height()) : height;
  if (lines >= height || height <= 0) {
    ViewStats stats = drawScene(rt, width, height);
    stats.renderHeight = height;
    return stats;
  }
  // Keeps the window's proportions: 1280 by 720 with 360 lines asked for gives a picture 640 wide.
  // A very narrow window still gets one column.
  const int w = std::max(1, int(std::lround(double(width) * lines / height)));
  // When the driver will not give a complete target, the scene is drawn at full size instead.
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
  // The linear filter smooths the enlarged picture; depth is not copied, since what follows is
  // drawn over it.
  gl::BlitFramebuffer(0, 0, w, lines, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  // drawScene() left the viewport at the small picture's size.
  gl::Viewport(0, 0, width, height);
  return stats;
}

void WorldView::add(Pass pass, Prim prim, const eng::Mat4& model, eng::Color color, Surface surface, float glow) {
  // Left out: small parts far away, and what is neither in view nor casting into the shadow map.
  const eng::Vec3 centre(model[3]);
  // Half the diagonal of the transformed unit cube, a sphere that holds any primitive fitting in
  // that cube at any rotation. Scales of 2, 2 and 1 give 0.5 * sqrt(9) = 1.5.
  const float radius = 0.5f * std::sqrt(glm::dot(model[0], model[0]) + glm::dot(model[1], model[1]) +
                                        glm::dot(model[2], model[2]));
  const float distance = glm::distance(centre, eye_);
  // A cube of side 0.3 has a radius of 0.26, so it passes the first limit and is dropped beyond
  // 220 m; one of side 0.2, with radius 0.17, goes beyond 60 m.
  if ((radius < 0.2f && distance > 60.0f) || (radius < 0.8f && distance > 220.0f)) return;
  bool inView = true;
  // The planes are normalised and face inward, so the sum is a distance in metres; an object goes
  // when its whole sphere lies outside one plane.
  for (const glm::vec4& p : planes_)
    if (glm::dot(eng::Vec3(p), centre) + p.w < -radius) {
      inView = false;
      break;
    }
  if (!inView) {
    // Outside the view an object matters just for its shadow, and blended and glowing shapes cast
    // none.
    if (pass != Pass::Opaque || !castShadows_) return;
    // Compares sideways distance in the light's view and leaves depth alone, so a caster high up
    // towards the sun is kept while its shadow can fall inside the mapped square.
    const glm::vec4 l = lightView_ * glm::vec4(centre, 1.0f);
    if (std::abs(l.x - shadowCentre_.x) > kShadowReach + radius || std::abs(l.y - shadowCentre_.y) > kShadowReach + radius)
      return;
  }
  // A mirrored placement turns its faces inside out: those are drawn apart, culled the other way.
  const bool mirrored = glm::determinant(glm::mat3(model)) < 0.0f;
  // Just the opaque pass separates mirrored shapes, because blended and glowing ones are drawn
  // with culling off.
  auto& batches = pass == Pass::Opaque ? (mirrored ? mirrored_ : opaque_) : pass == Pass::Blended ? blended_ : glow_;
  // Batches lie group by group, one per primitive within each; drawBatches() and the shadow pass
  // rely on the same layout.
  Instance& i = batches[groupOf(surface) * kPrims + std::size_t(prim)].items.emplace_back();
  // Copies 16 floats column by column, as the shader's four matrix inputs read them. The position
  // therefore sits at elements 12 to 14, where the depth sort looks for it.
  std::memcpy(i.model, glm::value_ptr(model), sizeof i.model);
  i.color[0] = color.r, i.color[1] = color.g, i.color[2] = color.b, i.color[3] = color.a;
  // Where the instance stands, for patterns that differ from one object to the next.
  i.params[0] = float(surface), i.params[1] = glow, i.params[2] = model[3].x, i.params[3] = model[3].z;
}

// The street lamps nearest the eye, which light the street around them at night.
void WorldView::keepLamp(eng::Vec3 at) {
  // Insertion into a short sorted list, measured from eye_, which collect() sets before any lamp
  // arrives.
  const float d = glm::distance(at, eye_);
  int slot = lampCount_ < int(lamps_.size()) ? lampCount_++ : int(lamps_.size());
  // With the list full, a lamp no nearer than the last entry is refused; a nearer one overwrites
  // that entry and then moves up. With the farthest at 40 m, a lamp at 50 m is refused and one at
  // 30 m goes in.
  if (slot == int(lamps_.size())) {
    if (d >= lamps_.back().first) return;
    slot = int(lamps_.size()) - 1;
  }
  // Shifts farther lamps down one place until the new one fits, which keeps the last entry the
  // farthest.
  while (slot > 0 && lamps_[std::size_t(slot - 1)].first > d) {
    lamps_[std::size_t(slot)] = lamps_[std::size_t(slot - 1)];
    --slot;
  }
  lamps_[std::size_t(slot)] = {d, at};
}

void WorldView::addModel(const Model& model, const eng::Mat4& world, eng::Vec3 stretch, eng::Vec3 origin,
                         eng::Color paint, const Pose& pose) {
  for (const ModelPart& p : model.parts) {
    // A painted part takes the object's colour but keeps its own alpha, so see-through parts stay
    // see-through.
    const eng::Color c = p.paint ? eng::Color{paint.r, paint.g, paint.b, p.color.a} : p.color;
    float glow = p.glow;
    if (p.surface == Surface::Siren)
      glow = pose.siren && ((pose.sirenPhase < 0.5f) == (p.pivot.x < 0.0f)) ? 1.0f : 0.0f;
    // Beams go to the additive pass whatever their alpha; for other surfaces an alpha below 0.99
    // decides on blending.
    const Pass pass = p.surface == Surface::Beam ? Pass::Glow : c.a < 0.99f ? Pass::Blended : Pass::Opaque;
    const eng::Mat4 placed = world * posedPart(model, p, pose, stretch, origin);
    add(pass, p.prim, placed, c, p.surface, glow);
    // Independent of what add() decided, so a lamp behind the viewer still lights the street in
    // front.
    if (p.surface == Surface::Lamp && p.metres.y > 0.5f) keepLamp(eng::Vec3(placed[3]));
  }
}

// A model drawn over its object: stretched onto the object's box collider when the model fits one,
// else at its own size.
void WorldView::addFitted(const Model& model, const eng::SceneObject& o, eng::Color paint, const Pose& pose) {
  eng::Vec3 stretch(1.0f), origin(0.0f);
  if (model.fit)
    if (auto box = o.getComponent<eng::BoxCollider>()) {
      // A model of size (2, 1, 4) on a box of (2, 1.5, 5) is stretched by (1, 1.5, 1.25). No
      // component of the model's size may be zero.
      stretch = box->size.get() / model.size;
      // The model's centre moves once it is stretched, so the stretched centre is subtracted to
      // land on the box's centre.
      origin = box->center.get() - model.center * stretch;
    }
  addModel(model, o.localToWorld(), stretch, origin, paint, pose);
}

// Turns the renderer's basic shape into unit primitives. A texture is not sampled; its presence
// just selects the checker pattern, which shows scale and movement.
void WorldView::addShape(const eng::Renderer& r, eng::Color color, bool textured) {
  const eng::Mat4 world = r.object().localToWorld();
  const Surface surface = textured ? Surface::Checker : Surface::Plain;
  const Pass pass = color.a < 0.99f ? Pass::Blended : Pass::Opaque;
  switch (r.mesh) {
    case eng::MeshShape::Cube: add(pass, Prim::Cube, world, color, surface, 0); break;
    case eng::MeshShape::Sphere: add(pass, Prim::Sphere, world, color, surface, 0); break;
    // The primitive is one unit high while this shape stands two high; the plane below likewise
    // covers ten by ten from a unit quad.
    case eng::MeshShape::Cylinder: add(pass, Prim::Cylinder, glm::scale(world, {1, 2, 1}), color, surface, 0); break;
    case eng::MeshShape::Plane: add(pass, Prim::Quad, glm::scale(world, {10, 1, 10}), color, surface, 0); break;
    case eng::MeshShape::Quad: add(pass, Prim::Quad, world, color, surface, 0); break;
    case eng::MeshShape::Capsule:
      // A capsule of radius 0.5 and height 2: a cylinder between two half spheres.
      add(pass, Prim::Cylinder, world, color, surface, 0);
      add(pass, Prim::Sphere, glm::translate(world, {0, 0.5f, 0}), color, surface, 0);
      add(pass, Prim::Sphere, glm::translate(world, {0, -0.5f, 0}), color, surface, 0);
      break;
  }
}

// Fills the batches anew from the scene in one walk per component type. An object often has
// several of these components, so each loop skips what another one draws; a change to one
// condition needs its counterpart changed too, or things appear twice or vanish. It also finds the
// ground height, which the next frame's shadow map uses.
void WorldView::collect(eng::Runtime& rt, const eng::Vec3& eye, const eng::Camera* camera, ViewStats& stats) {
  // Clearing keeps the vectors' memory, so a steady scene stops allocating after the first frames.
  for (auto* batches : {&opaque_, &mirrored_, &blended_, &glow_})
    for (Batch& b : *batches) b.items.clear();
  eye_ = eye;
  lampCount_ = 0;
  // Measures from the eye to the object's origin against its layer's limit; without a camera
  // distance hides nothing. Several loops ask about the same object, so `culled` counts refusals,
  // not distinct objects.
  auto visible = [&](const eng::SceneObject& o) {
    if (!o.activeInHierarchy()) return false;
    if (!camera) return true;
    const float limit = camera->cullDistanceOf(o.layer());
    if (glm::distance(o.position(), eye) > limit) {
      ++stats.culled;
      return false;
    }
    return true;
  };
  const double t = time_;
  int drawn = 0;

  for (eng::Renderer* r : rt.componentsOf<eng::Renderer>()) {
    if (!r->enabled()) continue;
    const eng::SceneObject& o = r->object();
    if (!visible(o)) continue;
    const auto& slots = r->sharedMaterials();
    // Just the first material slot decides colour and look; an object without one is drawn in
    // light grey.
    const eng::Material* m = slots.empty() ? nullptr : slots.front().get();
    const eng::Color c = m ? m->color() : eng::Color{0.7f, 0.7f, 0.7f, 1.0f};
    const Model* model = r->model.empty() ? nullptr : findModel(r->model);
    if (!model) {
      // Parts under a vehicle are skipped, since the vehicle's own model replaces them.
      if (const eng::SceneObject* root = dressedAncestor(o)) {
        // The car's own look stands for its plain parts; parked cars without a driver's kit are
        // dressed from their first part.
        if (!root->getComponent<eng::Vehicle>() && root->tag() == "Vehicle" && !root->children().empty() &&
            root->children().front() == &o) {
          Pose pose;
          // Angle is distance over wheel radius: with 0.36 m, rolling 2.26 m forward makes one
          // full turn.
          pose.wheel = glm::dot(root->position(), root->forward()) / 0.36f;
          addFitted(*findModel("Car"), *root, c, pose);
          ++drawn;
        }
        continue;
      }
      // A character is tried first, then a ride part, and the plain shape is what remains.
      if (auto a = o.getComponent<eng::Animator>()) model = characterLook(o, a.get());
      if (!model) model = rideLook(o, m);
      if (model) {
        addFitted(*model, o, c, figurePose(o, o.getComponent<eng::Animator>().get(), t));
        ++drawn;
        continue;
      }
      addShape(*r, c, m && m->mainTexture() != nullptr);
      ++drawn;
      continue;
    }
    Pose pose;
    pose.spin = float(t) * 2.0f;
    if (model->figure) pose = figurePose(o, o.getComponent<eng::Animator>().get(), t);
    addFitted(*model, o, c, pose);
    ++drawn;
  }

  // Vehicles: the car, helicopter, aeroplane and flying car over their plain parts.
  auto paintOf = [](const eng::SceneObject& o) {
    // The first child with a material lends the car its paint; without one the colour comes from
    // the object's name.
    for (const eng::SceneObject* ch : o.children())
      if (auto r = ch->getComponent<eng::Renderer>())
        if (!r->sharedMaterials().empty() && r->sharedMaterials().front()) return r->sharedMaterials().front()->color();
    return paletteColour(o.name());
  };
  for (eng::Vehicle* v : rt.componentsOf<eng::Vehicle>()) {
    const eng::SceneObject& o = v->object();
    // A flying car is drawn by the loop after this one.
    if (!visible(o) || o.getComponent<eng::FlyingCarController>()) continue;
    if (auto named = o.getComponent<eng::Renderer>(); named && !named->model.empty()) continue;  // the data's own look
    Pose pose;
    pose.wheel = glm::dot(o.position(), o.forward()) / 0.36f;
    // Front wheels turned as far as the car turns.
    if (auto body = o.getComponent<eng::Rigidbody>())
      pose.steer = std::clamp(body->angularVelocity().y * 0.3f, -0.5f, 0.5f);
    const eng::Light* siren = nullptr;
    // A Light anywhere below the car makes it a police car. Whether the siren flashes depends
    // separately on that light's object being active.
    if (auto l = o.getComponentInChildren<eng::Light>(true)) siren = l.get();
    const char* look = siren ? "Police Car" : o.tag() == "RacingCar" ? "Race Car" : "Car";
    if (siren) {
      pose.siren = siren->object().activeInHierarchy();
      // Runs from 0 to 1 every 0.4 s, so each side of the siren bar is lit for 0.2 s in turn.
      pose.sirenPhase = float(std::fmod(t * 2.5, 1.0));
    }
    const eng::Color paint = siren ? eng::Color{0.1f, 0.14f, 0.3f, 1} : o.tag() == "RacingCar" ? eng::Color{0.95f, 0.35f, 0.05f, 1} : paintOf(o);
    addFitted(*findModel(look), o, paint, pose);
    ++drawn;
    if (v->drivenByPlayer()) {
      // Someone at the wheel.
      Pose driver;
      driver.legLift = 1.5f;
      driver.armLift = 1.2f;
      // Seated low in the body, sized so the head stays under the roof instead of standing out of it
      // (the figure is 1.8 m with its hips at 0.9 m).
      float seat = 0.25f + 0.9f, scale = 1.0f;
      if (auto box = o.getComponent<eng::Collider>(); box && box->shape().kind == eng::ColliderShape::Kind::Box) {
        const float bottom = box->center.get().y - box->shape().size.y * 0.5f;
        const float roof = bottom + box->shape().size.y;
        // For a box from 0 to 1.5 the seat is at 0.525 and the scale (1.5 - 0.15 - 0.525) / 0.9 =
        // 0.917. The figure's feet then go to 0.525 - 0.825 = -0.3 and its head to -0.3 + 1.65 =
        // 1.35, which is 0.15 under the roof.
        seat = bottom + box->shape().size.y * 0.35f;
        scale = std::clamp((roof - 0.15f - seat) / 0.9f, 0.5f, 1.0f);
      }
      addModel(*findModel("Player"), glm::translate(o.localToWorld(), {-0.4f, seat - 0.9f * scale, -0.1f}),
               eng::Vec3(scale), eng::Vec3(0), {1, 1, 1, 1}, driver);
    }
  }
  for (eng::FlyingCarController* f : rt.componentsOf<eng::FlyingCarController>()) {
    const eng::SceneObject& o = f->object();
    if (!f->enabled() || !visible(o)) continue;
    addFitted(*findModel("Flying Car"), o, eng::Color{0.1f, 0.65f, 0.7f, 1}, Pose{});
    ++drawn;
  }
  for (eng::HelicopterMovement* h : rt.componentsOf<eng::HelicopterMovement>()) {
    const eng::SceneObject& o = h->object();
    if (!visible(o)) continue;
    Pose pose;
    const eng::SceneObject* rotor = nullptr;
    // A rotor component that names no separate part falls back to the helicopter itself, and then
    // no rotor is drawn apart from the body.
    if (auto spin = o.getComponent<eng::HelicopterRotor>()) rotor = spin->rotor ? spin->rotor.get() : &o;
    if (rotor && rotor != &o) {
      // The zero in the fourth place makes this a direction, so the helicopter's position drops
      // out and its heading is removed from the rotor's angle.
      const eng::Vec3 f = glm::inverse(o.localToWorld()) * glm::vec4(rotor->forward(), 0.0f);
      // Tripling makes the blades look faster. Where atan2 jumps by one turn the result jumps by
      // three whole turns, so nothing shows.
      pose.rotor = std::atan2(f.x, f.z) * 3.0f;
      addModel(*findModel("Rotor"), rotor->localToWorld(), eng::Vec3(1), eng::Vec3(0), {1, 1, 1, 1}, pose);
    }
    addFitted(*findModel("Helicopter"), o, eng::Color{0.85f, 0.85f, 0.2f, 1}, pose);
    ++drawn;
  }
  for (eng::AeroplaneController* a : rt.componentsOf<eng::AeroplaneController>()) {
    const eng::SceneObject& o = a->object();
    if (!visible(o)) continue;
    Pose pose;
    // The propeller turns while the aeroplane moves faster than 1 metre per second and rests
    // otherwise.
    pose.rotor = float(t) * (horizontalSpeed(o) > 1.0f ? 40.0f : 0.0f);
    addFitted(*findModel("Aeroplane"), o, eng::Color{0.85f, 0.2f, 0.2f, 1}, pose);
    ++drawn;
  }
  // People: the player and every character the data leaves without a renderer.
  for (eng::ThirdPersonController* c : rt.componentsOf<eng::ThirdPersonController>()) {
    const eng::SceneObject& o = c->object();
    // Characters with a Renderer were drawn by the first loop.
    if (!visible(o) || o.getComponent<eng::Renderer>()) continue;
    const auto a = o.getComponent<eng::Animator>();
    const Model* look = o.tag() == "dambul" ? findModel("Player") : characterLook(o, a.get());
    // A controlled figure that matches no look still appears, as the plain man; the animator loop
    // below leaves unrecognised objects out.
    addFitted(look ? *look : *findModel("Man"), o, {1, 1, 1, 1}, figurePose(o, a.get(), t));
    ++drawn;
  }
  for (eng::Animator* a : rt.componentsOf<eng::Animator>()) {
    const eng::SceneObject& o = a->object();
    if (!visible(o) || o.getComponent<eng::Renderer>() || o.getComponent<eng::ThirdPersonController>()) continue;
    if (const Model* look = characterLook(o, a)) {
      addFitted(*look, o, {1, 1, 1, 1}, figurePose(o, a, t));
      ++drawn;
    }
  }

  // Colliders the data gives no renderer: solid ones as plain shapes, water as its surface, the
  // story's spots, coins and checkpoints as markers. The ground's height is the lowest top near the eye.
  float lowest = 1e9f;
  for (eng::Collider* col : rt.componentsOf<eng::Collider>()) {
    if (!col->enabled()) continue;
    const eng::SceneObject& o = col->object();
    if (!o.activeInHierarchy()) continue;
    const eng::ColliderShape s = col->shape();
    const bool bodyCarried = o.getComponent<eng::Rigidbody>() != nullptr;
    // Runs before the visibility test, so a large floor whose origin is beyond its layer's limit
    // still counts. Boxes on a Rigidbody are left out because they move and would drag the ground
    // with them.
    if (!col->isTrigger && !bodyCarried && s.kind == eng::ColliderShape::Kind::Box) {
      const eng::Vec3 top = o.localToWorld() * glm::vec4(col->center.get() + eng::Vec3(0, s.size.y * 0.5f, 0), 1.0f);
      if (std::abs(top.x - eye.x) < 400.0f && std::abs(top.z - eye.z) < 400.0f) lowest = std::min(lowest, top.y);
    }
    if (!visible(o)) continue;
    const eng::Mat4 world = glm::translate(o.localToWorld(), col->center.get());
    if (col->isTrigger) {
      if (auto water = o.getComponent<eng::WaterVolume>(); water && s.kind == eng::ColliderShape::Kind::Box) {
        // The surface lies level at its world height, over the volume's box.
        const float rise = water->surfaceY() - o.position().y;
        const eng::Mat4 m = glm::translate(eng::Mat4(1.0f), {0, rise, 0}) *
                            glm::translate(o.localToWorld(), {col->center.get().x, 0, col->center.get().z});
        add(Pass::Blended, Prim::Quad, glm::scale(m, {s.size.x, 1, s.size.z}), {0.1f, 0.35f, 0.45f, 0.78f},
            Surface::Water, 0);
        ++drawn;
        continue;
      }
      bool coin = false, mission = false;
      if (s.kind == eng::ColliderShape::Kind::Box && isStorySpot(o, coin, mission)) {
        const eng::Vec3 size = s.size;
        if (coin) {
          Pose pose;
          pose.spin = float(t) * 2.5f;
          // The collider's centre is half a height above its floor, so this sets the coin at the
          // bottom of the trigger.
          addModel(*findModel("Coin"), glm::translate(world, {0, -size.y * 0.5f, 0}), eng::Vec3(1), eng::Vec3(0), {1, 1, 1, 1}, pose);
        } else if (mission && std::max(size.x, size.z) > 10.0f) {
          addModel(*findModel("Checkpoint"), world, size, eng::Vec3(0), {1, 1, 1, 1}, Pose{});
        } else if (std::max(size.x, size.z) < 30.0f) {
          Pose pose;
          pose.spin = float(t);
          addModel(*findModel("Spot"), glm::translate(world, {0, -size.y * 0.5f, 0}), eng::Vec3(1), eng::Vec3(0),
                   {1, 1, 1, 1}, pose);
        }
        ++drawn;
      }
      // From here on a trigger is drawn as a green see-through shape, for when the trigger view is
      // switched on.
      if (!showTriggers_) continue;
    }
    if (!col->isTrigger && o.getComponent<eng::Renderer>()) continue;  // the renderer stands for it
    // Colliders on a vehicle or its parts, and in the next test on a character, are covered by a
    // model already drawn.
    if (!col->isTrigger && (dressOf(o) != Dress::None || dressedAncestor(o))) continue;
    if (!col->isTrigger && (o.getComponent<eng::ThirdPersonController>() ||
                            (o.getComponent<eng::Animator>() && characterLook(o, o.getComponent<eng::Animator>().get()))))
      continue;
    const eng::Color c = col->isTrigger ? eng::Color{0.2f, 0.9f, 0.3f, 0.25f} : eng::Color{0.62f, 0.62f, 0.64f, 1.0f};
    const Pass pass = col->isTrigger ? Pass::Blended : Pass::Opaque;
    switch (s.kind) {
      case eng::ColliderShape::Kind::Box: add(pass, Prim::Cube, glm::scale(world, s.size), c, Surface::Plain, 0); break;
      case eng::ColliderShape::Kind::Sphere:
        add(pass, Prim::Sphere, glm::scale(world, eng::Vec3(s.radius * 2)), c, Surface::Plain, 0);
        break;
      case eng::ColliderShape::Kind::Capsule: {
        // A cylinder between two spheres: no mesh per proportion, so an animated height costs nothing.
        const float r = std::max(0.0f, s.radius);
        // Half the straight middle: height 2 and radius 0.4 give 0.6, and 1.2 plus two caps of 0.4
        // is 2 again. When the height is no more than twice the radius it is 0 and the two spheres
        // coincide.
        const float half = std::max(0.0f, s.height * 0.5f - r);
        add(pass, Prim::Cylinder, glm::scale(world, {r * 2, half * 2, r * 2}), c, Surface::Plain, 0);
        add(pass, Prim::Sphere, glm::scale(glm::translate(world, {0, half, 0}), eng::Vec3(r * 2)), c, Surface::Plain, 0);
        add(pass, Prim::Sphere, glm::scale(glm::translate(world, {0, -half, 0}), eng::Vec3(r * 2)), c, Surface::Plain, 0);
        break;
      }
    }
    ++drawn;
  }

  // The waypoints the marker HUD shows: a beam of light over each.
  for (eng::MarkerHud* hud : rt.componentsOf<eng::MarkerHud>())
    for (int i = 0; i < hud->count(); ++i) {
      if (!hud->isDrawn(i)) continue;
      Pose pose;
      pose.spin = float(t);
      eng::Vec3 p = hud->target(i)->position();
      // Lowers the beam's foot by up to 3 m without passing the lowest surface. With that surface
      // at 0, a target at 10 starts at 7 and one at 2 starts at 0. A target already below it stays
      // put, as it does when no surface was found.
      p.y = std::min(p.y, std::max(lowest, p.y - 3.0f));
      addModel(*findModel("Waypoint"), glm::translate(eng::Mat4(1.0f), p), eng::Vec3(1), eng::Vec3(0), {1, 1, 1, 1}, pose);
    }

  // The ground to the horizon, just under the lowest surface around, so it never covers one.
  groundY_ = lowest < 1e8f ? lowest - 0.35f : eye.y - 30.0f;
  const float reach = camera ? std::max(200.0f, camera->farClipPlane()) : 1000.0f;
  // Must remain the last opaque quad added: both the sort below and the shadow pass take the final
  // item of kGroundBatch for the ground. The sheet reaches 1.25 times the far distance each way,
  // so its edge stays beyond the far plane.
  add(Pass::Opaque, Prim::Quad,
      glm::scale(glm::translate(eng::Mat4(1.0f), {eye.x, groundY_, eye.z}), {reach * 2.5f, 1, reach * 2.5f}),
      {0.36f, 0.5f, 0.27f, 1}, Surface::Grass, 0);
  stats.drawn = drawn;

  // Nearest first, so the depth test spares the shading of what stands behind (the ground stays last).
  for (std::size_t b = 0; b < opaque_.size(); ++b) {
    auto& items = opaque_[b].items;
    const auto end = b == kGroundBatch && !items.empty() ? items.end() - 1 : items.end();
    // Compares squared distances, which order the same way and spare two roots per comparison.
    std::sort(items.begin(), end, [&eye](const Instance& a, const Instance& b) {
      const eng::Vec3 pa(a.model[12], a.model[13], a.model[14]), pb(b.model[12], b.model[13], b.model[14]);
      return glm::dot(pa - eye, pa - eye) < glm::dot(pb - eye, pb - eye);
    });
  }
}

void WorldView::drawPass(Pass pass, ViewStats& stats) {
  drawBatches(pass == Pass::Opaque ? opaque_ : pass == Pass::Blended ? blended_ : glow_, stats);
}

// Expects the uniforms of every group to be set already; it switches programs and draws, nothing
// more.
void WorldView::drawBatches(const Batches& batches, ViewStats& stats) {
  for (std::size_t g = 0; g < kGroups; ++g) {
    bool used = false;
    for (std::size_t p = 0; p < kPrims; ++p) {
      const auto& items = batches[g * kPrims + p].items;
      if (items.empty()) continue;
      // Switches to a group's program at its first non-empty batch, so groups without items cost
      // no state change.
      if (!used) gl::UseProgram(programs_[g]);
      used = true;
      // One mesh per primitive serves all groups and passes, so its instance data is overwritten
      // by each upload and must be drawn before the next one.
      GpuMesh& mesh = meshes_.prim(Prim(p));
      mesh.upload(items.data(), items.size());
      mesh.drawInstances(0, items.size());
      ++stats.drawCalls;
      stats.instances += int(items.size());
    }
  }
}

// Draws into whichever framebuffer is bound. The order is fixed: camera and lights, light view and
// planes, collection, shadow map, then the picture, because each step reads members the earlier
// ones set.
ViewStats WorldView::drawScene(eng::Runtime& rt, int width, int height) {
  ViewStats stats;
  width_ = width;
  height_ = height;
  time_ = rt.time().time();
  // The same choice of camera as the scenarios' "inView".
  const eng::Camera* camera = eng::Camera::active(rt);
  // Without an active camera a fixed view from slightly above and behind the origin is used.
  const eng::Vec3 eye = camera ? camera->object().position() : eng::Vec3(0, 2, -10);
  const eng::Vec3 forward = camera ? camera->object().forward() : eng::Vec3(0, 0, 1);
  const float nearClip = camera ? std::max(0.01f, camera->nearClipPlane()) : 0.3f;
  const float farClip = camera ? std::max(nearClip + 1.0f, camera->farClipPlane()) : 1000.0f;
  // A window with no height would otherwise divide by zero.
  const float aspect = height > 0 ? float(width) / float(height) : 1.0f;
  viewProj_ = camera ? camera->viewProjection(aspect)
                     : glm::perspectiveLH_NO(glm::radians(60.0f), aspect, nearClip, farClip) *
                           glm::lookAtLH(eye, eye + eng::Vec3(0, 0, 1), eng::Vec3(0, 1, 0));
  // From here project() has a matrix to work with.
  drawnOnce_ = true;

  // The sun is the brightest directional light; point lights nearest the eye come next.
  eng::Vec3 sunDir(0.3f, -1.0f, 0.2f), sunColour(0.0f);
  float sunIntensity = 0.0f;
  bool shadows = false;
  std::array<std::pair<float, const eng::Light*>, kMaxPointLights> points{};
  int pointCount = 0;
  for (eng::Light* l : rt.componentsOf<eng::Light>()) {
    if (!l->enabled() || !l->object().activeInHierarchy()) continue;
    if (l->type() == eng::LightType::Directional) {
      // Starting from 0 with a strict comparison, a light of no intensity is never the sun, and of
      // two equally strong ones the first is kept.
      if (l->intensity() > sunIntensity) {
        sunIntensity = l->intensity();
        sunDir = glm::normalize(l->object().forward());
        sunColour = rgb(l->color(), l->intensity());
        shadows = l->shadows() != eng::LightShadows::None;
      }
      continue;
    }
    // Keep the nearest few, in order, without a list that grows.
    const float d = glm::distance(l->object().position(), eye);
    // The same sorted insertion as keepLamp(): the last place holds the farthest light, and a
    // nearer newcomer replaces it.
    int at = pointCount < kMaxPointLights ? pointCount++ : kMaxPointLights;
    if (at == kMaxPointLights) {
      if (d >= points[kMaxPointLights - 1].first) continue;
      at = kMaxPointLights - 1;
    }
    while (at > 0 && points[std::size_t(at - 1)].first > d) {
      points[std::size_t(at)] = points[std::size_t(at - 1)];
      --at;
    }
    points[std::size_t(at)] = {d, l};
  }
  stats.lights = pointCount + (sunIntensity > 0 ? 1 : 0);
  stats.shadows = shadows;

  const eng::Vec3 ambient = rgb(eng::Lighting::ambient(rt));
  const float day = daylight(ambient, sunIntensity);
  const float night = 1.0f - day;
  // A low sun reddens the horizon.
  const float dusk = std::clamp(1.0f - std::abs(day - 0.45f) / 0.3f, 0.0f, 1.0f);
  const eng::Vec3 top = glm::mix(eng::Vec3(0.01f, 0.015f, 0.05f), eng::Vec3(0.22f, 0.45f, 0.85f), day);
  eng::Vec3 horizon = glm::mix(eng::Vec3(0.03f, 0.04f, 0.09f), eng::Vec3(0.68f, 0.78f, 0.9f), day);
  // Dusk peaks at a day value of 0.45 and is gone at 0.15 and 0.75; a day of 0.6 gives 1 - 0.15 /
  // 0.3 = 0.5, so 30 percent of the red is mixed in.
  horizon = glm::mix(horizon, eng::Vec3(0.85f, 0.5f, 0.3f), dusk * 0.6f);

  // The shadow map: the sun's view of a square around where the camera looks, snapped to its
  // texels so edges do not crawl as the camera moves (on last frame's ground height).
  eng::Mat4 lightProj(1.0f);
  // A very faint sun would cost a whole extra pass for shadows hardly anyone could see.
  const bool castShadows = shadows && sunIntensity > 0.05f;
  castShadows_ = castShadows;
  if (castShadows) {
    // Moves the square 42 m ahead of the eye, so most of its resolution goes to what the camera
    // looks at.
    eng::Vec3 centre = eye + forward * (kShadowReach * 0.6f);
    // Follows the ground but stays within 40 m below the eye, so a view from high up keeps its
    // shadows around its own height.
    centre.y = std::max(groundY_, eye.y - 40.0f);
    // An up vector parallel to the light's direction would leave the view matrix undefined, which
    // a nearly vertical sun comes close to.
    const eng::Vec3 lightUp = std::abs(sunDir.y) > 0.95f ? eng::Vec3(0, 0, 1) : eng::Vec3(0, 1, 0);
    // Looks from the origin instead of the camera, so the texel grid used for snapping stays fixed
    // in the world for a given sun direction.
    lightView_ = glm::lookAtLH(eng::Vec3(0), sunDir, lightUp);
    glm::vec4 c = lightView_ * glm::vec4(centre, 1.0f);
    const float texel = 2.0f * kShadowReach / float(kShadowSize);
    // With a texel of 0.1367, 10.0 snaps to 73 texels, 9.98. The centre then moves in whole
    // texels, and a resting edge falls on the same ones each frame.
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    shadowCentre_ = {c.x, c.y};
    // The 400 m on either side along the light lets tall casters outside the lit square's own
    // height still reach the map.
    const eng::Mat4 ortho = glm::orthoLH_NO(c.x - kShadowReach, c.x + kShadowReach, c.y - kShadowReach,
                                            c.y + kShadowReach, c.z - 400.0f, c.z + 400.0f);
    lightProj = ortho * lightView_;
  }
  // The view's six planes, for leaving out what it cannot see.
  for (int i = 0; i < 6; ++i) {
    // Planes come in pairs: left and right, bottom and top, near and far.
    const int axis = i / 2;
    const float sign = i % 2 == 0 ? 1.0f : -1.0f;
    glm::vec4 plane;
    // Adds or subtracts one row of the matrix to or from its last row. glm indexes by column
    // first, so the row number is the second index.
    for (int k = 0; k < 4; ++k) plane[k] = viewProj_[k][3] + sign * viewProj_[k][axis];
    // Dividing by the normal's length turns the plane test in add() into metres, comparable with a
    // radius.
    planes_[std::size_t(i)] = plane / glm::length(eng::Vec3(plane));
  }

  collect(rt, eye, camera, stats);

  if (castShadows) {
    ensureShadowMap();
    GLint target = 0;  // the picture's framebuffer, to go back to
    gl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    gl::BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    gl::Viewport(0, 0, kShadowSize, kShadowSize);
    gl::Clear(GL_DEPTH_BUFFER_BIT);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LESS);
    gl::Enable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depths slightly away from the light, more on steep slopes, which together with
    // the shader's bias stops surfaces from shadowing themselves.
    gl::PolygonOffset(1.5f, 2.0f);
    gl::UseProgram(shadowProgram_);
    gl::UniformMatrix4fv(shadowViewProj_, 1, GL_FALSE, glm::value_ptr(lightProj));
    for (const Batches* batches : {&opaque_, &mirrored_})
      for (std::size_t b = 0; b < batches->size(); ++b) {
        const auto& items = (*batches)[b].items;
        // Leaves off the ground, which receives shadows but has nothing beneath it to cast one on.
        const std::size_t n = batches == &opaque_ && b == kGroundBatch && !items.empty() ? items.size() - 1 : items.size();
        if (n == 0) continue;
        // The remainder recovers the primitive from the batch index; the group does not matter
        // here, as one program draws all depths.
        GpuMesh& mesh = meshes_.prim(Prim(b % kPrims));
        mesh.upload(items.data(), n);
        mesh.drawInstances(0, n);
        ++stats.drawCalls;
      }
    gl::Disable(GL_POLYGON_OFFSET_FILL);
    gl::BindFramebuffer(GL_FRAMEBUFFER, GLuint(target));
  }

  gl::Viewport(0, 0, width, height);
  gl::ClearColor(horizon.r, horizon.g, horizon.b, 1.0f);
  gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  gl::Enable(GL_DEPTH_TEST);
  gl::DepthFunc(GL_LESS);

  float pos[kMaxPointLights * 4] = {};
  float col[kMaxPointLights * 3] = {};
  for (int i = 0; i < pointCount; ++i) {
    const eng::Light* l = points[std::size_t(i)].second;
    const eng::Vec3 p = l->object().position();
    // The shader divides by the range, so it must not be zero.
    pos[i * 4 + 0] = p.x, pos[i * 4 + 1] = p.y, pos[i * 4 + 2] = p.z, pos[i * 4 + 3] = std::max(0.01f, l->range());
    const eng::Vec3 c = rgb(l->color(), l->intensity());
    col[i * 3 + 0] = c.x, col[i * 3 + 1] = c.y, col[i * 3 + 2] = c.z;
  }
  // At night the street lamps light what is near them, in the slots the scene's own lights leave.
  for (int i = 0; i < lampCount_ && pointCount < kMaxPointLights && night > 0.3f; ++i, ++pointCount) {
    // Puts the light a little below the lamp's centre, so it shines from under the lamp.
    const eng::Vec3 p = lamps_[std::size_t(i)].second - eng::Vec3(0, 0.6f, 0);
    pos[pointCount * 4 + 0] = p.x, pos[pointCount * 4 + 1] = p.y, pos[pointCount * 4 + 2] = p.z, pos[pointCount * 4 + 3] = 16.0f;
    // Lamps fade in with the dark: nothing at a night value of 0.3, 0.8 at 0.5, and the full 1.6
    // from 0.7 on.
    const float k = 1.6f * std::clamp((night - 0.3f) / 0.4f, 0.0f, 1.0f);
    col[pointCount * 3 + 0] = 1.0f * k, col[pointCount * 3 + 1] = 0.8f * k, col[pointCount * 3 + 2] = 0.5f * k;
  }
  gl::ActiveTexture(GL_TEXTURE0);
  gl::BindTexture(GL_TEXTURE_2D, castShadows ? shadowTex_ : 0);
  // Uniform values belong to a program, so every group needs the whole set each frame.
  for (std::size_t g = 0; g < kGroups; ++g) {
    const Uniforms& u = u_[g];
    gl::UseProgram(programs_[g]);
    gl::UniformMatrix4fv(u.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj_));
    gl::UniformMatrix4fv(u.lightProj, 1, GL_FALSE, glm::value_ptr(lightProj));
    gl::Uniform3fv(u.ambient, 1, glm::value_ptr(ambient));
    gl::Uniform3fv(u.sunDir, 1, glm::value_ptr(sunDir));
    gl::Uniform3fv(u.sunColor, 1, glm::value_ptr(sunColour));
    // Fog, clear colour and the sky's lower edge share the horizon colour, so distant things fade
    // into the sky without a seam.
    gl::Uniform3fv(u.fogColor, 1, glm::value_ptr(horizon));
    gl::Uniform3fv(u.skyTop, 1, glm::value_ptr(top));
    // With a far plane of 1000 the fog begins at 350 and is complete at 980, before the far plane
    // cuts anything off.
    gl::Uniform1f(u.fogNear, farClip * 0.35f);
    gl::Uniform1f(u.fogFar, farClip * 0.98f);
    gl::Uniform3fv(u.eye, 1, glm::value_ptr(eye));
    gl::Uniform1f(u.night, night);
    // Wrapped each hour, because a large float would lose the small steps the waves and pulses
    // need.
    gl::Uniform1f(u.time, float(std::fmod(time_, 3600.0)));
    gl::Uniform1i(u.shadows, castShadows ? 1 : 0);
    gl::Uniform1i(u.shadowMap, 0);
    gl::Uniform1i(u.pointCount, pointCount);
    gl::Uniform4fv(u.pointPos, kMaxPointLights, pos);
    gl::Uniform3fv(u.pointColor, kMaxPointLights, col);
  }

  // Solid shapes are closed: the faces turned away are hidden behind the ones facing the eye. The
  // left-handed view turns outward counter-clockwise faces clockwise on the screen.
  gl::Enable(GL_CULL_FACE);
  gl::FrontFace(GL_CW);
  gl::CullFace(GL_BACK);
  drawPass(Pass::Opaque, stats);
  // Mirrored shapes have their winding reversed, so culling front faces leaves the outward ones.
  gl::CullFace(GL_FRONT);
  drawBatches(mirrored_, stats);
  gl::CullFace(GL_BACK);
  gl::FrontFace(GL_CCW);
  gl::Disable(GL_CULL_FACE);

  // The sky where nothing stands.
  gl::DepthFunc(GL_LEQUAL);
  // The triangle sits at depth 1, the cleared value, so with LEQUAL it fills just the pixels
  // nothing covered. Depth writing stays off through the blended and glow passes, so see-through
  // shapes do not hide one another.
  gl::DepthMask(GL_FALSE);
  gl::UseProgram(skyProgram_);
  const eng::Mat4 inv = glm::inverse(viewProj_);
  gl::UniformMatrix4fv(sky_.invViewProj, 1, GL_FALSE, glm::value_ptr(inv));
  gl::Uniform3fv(sky_.top, 1, glm::value_ptr(top));
  gl::Uniform3fv(sky_.horizon, 1, glm::value_ptr(horizon));
  gl::Uniform3fv(sky_.sunDir, 1, glm::value_ptr(sunDir));
  gl::Uniform1f(sky_.night, night);
  gl::BindVertexArray(skyVao_);
  // The vertex shader makes the corners from gl_VertexID: (-1, -1), (3, -1) and (-1, 3), one
  // triangle that covers the whole screen.
  gl::DrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.drawCalls;
  gl::DepthFunc(GL_LESS);

  gl::Enable(GL_BLEND);
  gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  drawPass(Pass::Blended, stats);
  // Additive blending makes beams brighten what lies behind them, and the order they are drawn in
  // does not matter.
  gl::BlendFunc(GL_SRC_ALPHA, GL_ONE);
  drawPass(Pass::Glow, stats);
  // Must be back on before the next frame, because glClear leaves the depth buffer alone while
  // depth writing is off.
  gl::DepthMask(GL_TRUE);
  gl::Disable(GL_BLEND);
  gl::BindVertexArray(0);
  gl::UseProgram(0);
  return stats;
}

// Returns false, leaving the outputs untouched, until a frame has been drawn. Positions are in the
// size stored last, which drawWorld() sets to the window's after drawing a smaller picture.
bool WorldView::project(eng::Vec3 world, float& x, float& y, bool& inFront) const {
  if (!drawnOnce_) return false;
  const glm::vec4 clip = viewProj_ * glm::vec4(world, 1.0f);
  inFront = clip.w > 0.0f;
  // Dividing by the absolute value keeps left and right as they are for points behind the camera,
  // so an edge marker can still point the right way; inFront tells the two cases apart. The small
  // floor avoids dividing by zero.
  const float w = std::abs(clip.w) < 1e-6f ? 1e-6f : std::abs(clip.w);
  x = (clip.x / w * 0.5f + 0.5f) * float(width_);
  // Window y runs downward: a clip height of 0.5 in a 720-pixel window gives (1 - 0.75) * 720 =
  // 180 from the top.
  y = (1.0f - (clip.y / w * 0.5f + 0.5f)) * float(height_);
  return true;
}

}  // namespace citygame
