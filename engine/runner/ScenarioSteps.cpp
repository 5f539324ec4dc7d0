/*
 * Keeps two process-wide tables, one of step handlers and one of expectation handlers, which are
 * filled by key and searched by key with null for an unknown one, and gives handlers a common way
 * to turn a JSON path into an object or an error text.
 */
#include "engine/runner/ScenarioSteps.h"

#include <map>

#include "engine/core/Runtime.h"

namespace eng {

namespace {
// The map is created on the first call, so a registration made during static initialization finds
// it ready.
std::map<std::string, StepHandler>& steps() {
  static std::map<std::string, StepHandler> s;
  return s;
}
std::map<std::string, ExpectHandler>& expectations() {
  static std::map<std::string, ExpectHandler> e;
  return e;
}
}  // namespace

void registerScenarioStep(const std::string& key, StepHandler handler) { steps()[key] = std::move(handler); }
void registerScenarioExpectation(const std::string& key, ExpectHandler handler) {
  expectations()[key] = std::move(handler);
}
const StepHandler* findScenarioStep(const std::string& key) {
  auto it = steps().find(key);
  return it == steps().end() ? nullptr : &it->second;
}
const ExpectHandler* findScenarioExpectation(const std::string& key) {
  auto it = expectations().find(key);
  return it == expectations().end() ? nullptr : &it->second;
}

SceneObject* scenarioObject(Runtime& rt, const nlohmann::json& path, std::string& error) {
  if (!path.is_string()) {
    error = "an object path must be a string, got " + path.dump();
    return nullptr;
  }
  SceneObject* o = rt.findPath(path.get<std::string>());
  if (!o) error = "no object at \"" + path.get<std::string>() + "\"";
  return o;
}

}  // namespace eng
