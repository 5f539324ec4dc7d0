/*
 * Adds the animation, audio, drawing and screen parts of the engine to a runtime, and gives
 * scenarios four ways to check them. installMedia registers the component classes, asks for two
 * asset kinds to be checked, creates the subsystems and then binds each expectation function to a
 * key. An expectation gets its JSON object and the step context, finds the object or subsystem it
 * is about, and compares live state with the wanted values. An empty string means the expectation
 * holds; any other string is the message saying why it doesn't.
 */
#include "engine/app/MediaModule.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ClipAnimation.h"
#include "engine/app/Application.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Runtime.h"
#include "engine/effects/ScreenEffects.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/Renderer.h"
#include "engine/runner/ScenarioSteps.h"

namespace eng {

namespace {

// Resolves a scenario path to an object and then to its component of type T. On null the callers
// return `error` as their own result, so a missing component must fill it in here; left empty, it
// would read as a pass.
template <class T>
T* componentAt(StepContext& ctx, const nlohmann::json& path, const char* what, std::string& error) {
  SceneObject* o = scenarioObject(ctx.runtime, path, error);
  if (!o) return nullptr;
  T* c = o->getComponent<T>().get();
  if (!c) error = "\"" + path.get<std::string>() + "\" has no " + what;
  return c;
}

// {"animation": "Path", "state": "Name"} and/or {"animation": "Path", "parameter": "P", "is": v}
std::string expectAnimation(const nlohmann::json& e, StepContext& ctx) {
  std::string error;
  Animator* a = componentAt<Animator>(ctx, e["animation"], "animator", error);
  if (!a) return error;
  const std::string path = e["animation"].get<std::string>();
  if (!e.contains("state") && !e.contains("parameter"))
    return "an animation expectation needs \"state\" or \"parameter\"";
  // State and parameter may be given together. The state is compared first, and the first mismatch
  // ends the check, so a message never covers both.
  if (e.contains("state")) {
    if (!e["state"].is_string()) return "\"state\" must be a state name";
    if (a->currentState() != e["state"].get<std::string>())
      return "animation \"" + path + "\": state is \"" + a->currentState() + "\", expected \"" +
             e["state"].get<std::string>() + "\"";
  }
  if (e.contains("parameter")) {
    if (!e["parameter"].is_string()) return "\"parameter\" must be a parameter name";
    if (!e.contains("is")) return "a parameter expectation needs \"is\"";
    const std::string name = e["parameter"].get<std::string>();
    const nlohmann::json& want = e["is"];
    if (!a->hasParameter(name)) return "animation \"" + path + "\": no parameter \"" + name + "\"";
    // The hasParameter check above comes first because p is dereferenced below. The declared type
    // of the parameter, not the JSON type of "is", picks the getter and the comparison.
    const auto* p = a->controller()->parameter(name);
    nlohmann::json got;
    bool same = false;
    if (p->type == ParameterType::Bool || p->type == ParameterType::Trigger) {
      const bool v = p->type == ParameterType::Bool ? a->getBool(name) : a->isTriggerSet(name);
      got = v;
      same = want.is_boolean() && want.get<bool>() == v;
    } else if (p->type == ParameterType::Int) {
      got = a->getInteger(name);
      // Only a JSON integer can match: for a parameter holding 3, "is": 3 passes while "is": 3.0
      // fails.
      same = want.is_number_integer() && want.get<std::int64_t>() == a->getInteger(name);
    } else {
      got = a->getFloat(name);
      // The tolerance is needed because the parameter is a float and the JSON number a double:
      // 0.1f widened to double is about 0.1000000015, which would never equal 0.1 exactly.
      same = want.is_number() && std::abs(want.get<double>() - double(a->getFloat(name))) <= 1e-4;
    }
    if (!same)
      return "animation \"" + path + "\": parameter \"" + name + "\" is " + got.dump() + ", expected " + want.dump();
  }
  return {};
}

// {"audio": "Path", "playing": true}
std::string expectAudio(const nlohmann::json& e, StepContext& ctx) {
  std::string error;
  AudioSource* s = componentAt<AudioSource>(ctx, e["audio"], "audio source", error);
  if (!s) return error;
  if (!e.contains("playing") || !e["playing"].is_boolean()) return "an audio expectation needs \"playing\": true or false";
  const bool want = e["playing"].get<bool>();
  // Since the two values differ here, the actual state is the opposite of `want`, and the message
  // is built from `want` alone.
  if (s->isPlaying() != want)
    return "audio \"" + e["audio"].get<std::string>() + "\": playing is " + (want ? "false" : "true") +
           ", expected " + (want ? "true" : "false");
  return {};
}

// {"resolution": [width, height], "full_screen": true, "refresh_rate": 60}: any subset of the keys.
std::string expectResolution(const nlohmann::json& e, StepContext& ctx) {
  const Application* app = Application::of(ctx.runtime);
  if (!app) return "no application";
  // Built as a JSON array so that it can be compared with the expectation in one step. Order
  // counts, so [720, 1280] fails against 1280 by 720, while numbers compare by value and 1280.0
  // equals 1280.
  const nlohmann::json size = nlohmann::json::array({app->width(), app->height()});
  auto differs = [](const char* what, const nlohmann::json& read, const nlohmann::json& want) {
    return std::string(what) + ": read " + read.dump() + ", expected " + want.dump();
  };
  // A null "resolution" skips the size, which lets a scenario check only the other two keys, as in
  // {"resolution": null, "refresh_rate": 60}.
  if (!e["resolution"].is_null() && size != e["resolution"]) return differs("resolution", size, e["resolution"]);
  if (e.contains("full_screen") && e["full_screen"] != app->fullScreen())
    return differs("full screen", app->fullScreen(), e["full_screen"]);
  if (e.contains("refresh_rate") && e["refresh_rate"] != app->refreshRate())
    return differs("refresh rate", app->refreshRate(), e["refresh_rate"]);
  return {};
}

// {"inView": "Path", "size": [w, h]}: the object is drawn by the camera the window draws with.
std::string expectInView(const nlohmann::json& e, StepContext& ctx) {
  std::string error;
  SceneObject* o = scenarioObject(ctx.runtime, e["inView"], error);
  if (!o) return error;
  // Only the ratio of the two reaches the camera, so without "size" the object is tested at 1280 /
  // 720, about 1.78. A portrait [720, 1280] gives 0.5625 and can change the answer.
  double width = 1280, height = 720;
  if (e.contains("size")) {
    const auto& size = e["size"];
    // Both sides must be at least 1, which also keeps the division below away from zero.
    if (!size.is_array() || size.size() != 2 || !size[0].is_number() || !size[1].is_number() ||
        size[0].get<double>() < 1 || size[1].get<double>() < 1)
      return "\"size\" must be [width, height] in pixels, got " + size.dump();
    width = size[0].get<double>();
    height = size[1].get<double>();
  }
  const std::string path = e["inView"].get<std::string>();
  // Hidden objects are reported before a camera is looked for, so the message names the nearer
  // cause.
  if (!o->activeInHierarchy()) return "\"" + path + "\" is hidden";
  const Camera* camera = Camera::active(ctx.runtime);
  if (!camera) return "no camera is on";
  std::string why;
  // The test uses the object's position and layer, and `why` is filled for the message when the
  // camera does not see it.
  if (camera->sees(o->position(), float(width / height), o->layer(), &why)) return {};
  return "\"" + path + "\" is not in view of \"" + camera->object().path() + "\": " + why;
}

}  // namespace

// Call it once the runtime's registry and asset library exist, as both are used straight away.
void installMedia(Runtime& runtime) {
  auto& r = runtime.registry();
  r.add<Animator>("Animator");
  r.add<StateHook>("StateHook");
  r.add<ClipAnimation>("ClipAnimation");
  // Nothing is read yet: this only queues a check that AssetLibrary::check runs later over every
  // asset of the kind. The check reads a `problems` list, so a kind without one, such as
  // AudioClip, can't be added this way.
  runtime.assets().checkKind<AnimatorController>();
  runtime.assets().checkKind<AnimationClip>();
  r.add<AudioSource>("AudioSource");
  r.add<Camera>("Camera");
  r.add<Light>("Light");
  r.add<Renderer>("Renderer");
  r.add<MeshRenderer, Renderer>("MeshRenderer");
  r.add<SkinnedMeshRenderer, Renderer>("SkinnedMeshRenderer");
  r.add<ParticleEffect>("ParticleEffect");
  r.add<VintageFilter>("VintageFilter");
  r.add<Vignette>("Vignette");

  runtime.addSubsystem<AnimationSystem>(runtime);
  runtime.addSubsystem<AudioSystem>(runtime);
  runtime.addSubsystem<Application>(runtime);

  // Each key is also the member its function reads from the expectation without testing that it is
  // there, so a key renamed here must be renamed in the function too.
  registerScenarioExpectation("animation", expectAnimation);
  registerScenarioExpectation("audio", expectAudio);
  registerScenarioExpectation("resolution", expectResolution);
  registerScenarioExpectation("inView", expectInView);
}

}  // namespace eng
