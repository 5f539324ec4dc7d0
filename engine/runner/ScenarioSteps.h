#pragma once
// Engine modules extend the scenario format here: a step kind ({"press": "Canvas/Play"}) or an
// expectation kind ({"expect": {"animation": "Door", "state": "Open"}}) is named by the key that
// selects it. Handlers return an empty string on success and the failure message otherwise.
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace eng {

class Runtime;

struct StepContext {
  Runtime& runtime;
  std::size_t index;                   // 1-based position of the step in the file
  double frameDt;                      // real seconds per frame
  std::function<void(int)> runFrames;  // advances the game by that many frames
};

using StepHandler = std::function<std::string(const nlohmann::json& step, StepContext& ctx)>;
using ExpectHandler = std::function<std::string(const nlohmann::json& expect, StepContext& ctx)>;

// Registering a key again replaces its handler.
void registerScenarioStep(const std::string& key, StepHandler handler);
void registerScenarioExpectation(const std::string& key, ExpectHandler handler);
const StepHandler* findScenarioStep(const std::string& key);
const ExpectHandler* findScenarioExpectation(const std::string& key);

// Helpers for handlers: the object at a path in the loaded scenes (or an error message).
class SceneObject;
SceneObject* scenarioObject(Runtime& rt, const nlohmann::json& path, std::string& error);

}  // namespace eng
