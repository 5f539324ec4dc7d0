#include "engine/ui/UiModule.h"

#include <nlohmann/json.hpp>

#include "engine/core/Runtime.h"
#include "engine/runner/ScenarioSteps.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Image.h"
#include "engine/ui/MarkerHud.h"
#include "engine/ui/PanelSwitch.h"
#include "engine/ui/SceneLoader.h"
#include "engine/ui/Text.h"
#include "engine/ui/TimelineDirector.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/VolumePrompt.h"

namespace eng {

namespace {

std::string quoted(const nlohmann::json& j) { return j.is_string() ? "\"" + j.get<std::string>() + "\"" : j.dump(); }

// The control at `path`, pressable by a viewer; otherwise the reason in `error`.
UiControl* pressableControl(Runtime& rt, const nlohmann::json& path, std::string& error) {
  SceneObject* o = scenarioObject(rt, path, error);
  if (!o) return nullptr;
  auto c = o->getComponent<UiControl>();
  if (!c) {
    error = "no Button or Toggle on " + quoted(path);
    return nullptr;
  }
  if (const std::string why = c->pressBlocker(); !why.empty()) {
    error = "cannot press " + quoted(path) + ": " + why;
    return nullptr;
  }
  return c.get();
}

std::string pressStep(const nlohmann::json& step, StepContext& ctx) {
  std::string error;
  UiControl* c = pressableControl(ctx.runtime, step["press"], error);
  if (!c) return error;
  c->press();
  return {};
}

std::string toggleStep(const nlohmann::json& step, StepContext& ctx) {
  if (!step.contains("value") || !step["value"].is_boolean())
    return "a toggle step needs \"value\": true or false";
  std::string error;
  UiControl* c = pressableControl(ctx.runtime, step["toggle"], error);
  if (!c) return error;
  auto* t = dynamic_cast<Toggle*>(c);
  if (!t) return quoted(step["toggle"]) + " is a Button, not a Toggle";
  // A viewer clicks only when the toggle shows the other value.
  if (t->isOn != step["value"].get<bool>()) t->press();
  return {};
}

std::string textExpectation(const nlohmann::json& e, StepContext& ctx) {
  std::string error;
  SceneObject* o = scenarioObject(ctx.runtime, e["text"], error);
  if (!o) return error;
  if (!e.contains("is") && !e.contains("visible")) return "a text expectation needs \"is\" or \"visible\"";
  for (const char* key : {"is", "visible"})
    if (e.contains(key) && !e[key].is_string()) return std::string("\"") + key + "\" must be a string";

  std::string text;
  const TextMeshLabel* label = nullptr;
  if (auto t = o->getComponent<Text>()) {
    text = t->text;
  } else if (auto l = o->getComponent<TextMeshLabel>()) {
    label = l.get();
    text = label->text;
  } else {
    return "no Text or TextMeshLabel on " + quoted(e["text"]);
  }
  if (e.contains("is") && text != e["is"].get<std::string>())
    return "text of " + quoted(e["text"]) + " is \"" + text + "\", expected \"" + e["is"].get<std::string>() + "\"";
  if (e.contains("visible")) {
    if (!label) return quoted(e["text"]) + " is a Text; only a TextMeshLabel has a visible part";
    const std::string visible = label->visibleText();
    if (visible != e["visible"].get<std::string>())
      return "visible text of " + quoted(e["text"]) + " is \"" + visible + "\", expected \"" +
             e["visible"].get<std::string>() + "\"";
  }
  return {};
}

}  // namespace

void installUi(Runtime& runtime) {
  auto& r = runtime.registry();
  r.add<Canvas>("Canvas");
  r.add<Text>("Text");
  r.add<Image>("Image");
  r.add<TextMeshLabel>("TextMeshLabel");
  r.add<Button>("Button");
  r.add<Toggle>("Toggle");
  r.add<TimelineDirector>("TimelineDirector");
  r.add<MarkerHud>("MarkerHud");
  r.add<SceneLoader>("SceneLoader");
  r.add<UiRect>("UiRect");
  r.add<PanelSwitch>("PanelSwitch");
  r.add<VolumePrompt>("VolumePrompt");

  registerScenarioStep("press", pressStep);
  registerScenarioStep("toggle", toggleStep);
  registerScenarioExpectation("text", textExpectation);
}

}  // namespace eng
