#pragma once
// Runs a scenario: a JSON list of steps that drive the game frame by frame and check its state.
// The format is in docs/scenario-format.md.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace eng {

class Runtime;
class SettingsStore;

class ScenarioRunner {
 public:
  ScenarioRunner(Runtime& runtime, double frameDt);

  // Runs every step in order. Returns an empty string when all passed, otherwise the message of the
  // first failure (which names the step's index, what was read and what was expected).
  std::string run(const nlohmann::json& steps);
  std::string runStep(const nlohmann::json& step, std::size_t index);
  void runFrames(std::int64_t n);
  std::size_t framesRun() const { return framesRun_; }
  // Called after every frame the scenario runs (a window draws it); never changes the run.
  void setFrameObserver(std::function<void()> observer) { frameObserver_ = std::move(observer); }

  // The state dump: scenes, objects, components and their reflected fields, class-wide values, the store.
  nlohmann::json dump() const;

  // A reflected field, a class-wide value or a transform property, as JSON (for tools and tests).
  // On failure returns null and sets `error`.
  nlohmann::json readField(const nlohmann::json& address, std::string& error) const;

 private:
  std::string runStepKind(const nlohmann::json& step, std::size_t index);
  std::string expect(const nlohmann::json& e, std::size_t index);
  std::string expectTraced(const nlohmann::json& e);
  std::string set(const nlohmann::json& s);
  std::string call(const nlohmann::json& step);
  std::string dumpTo(const nlohmann::json& name);

  Runtime& rt_;
  double frameDt_;
  std::size_t framesRun_ = 0;
  std::function<void()> frameObserver_;
  std::set<std::string> dumped_;  // dump files this run made, which later dumps may replace
};

// Writes scenario-given saved values (integers within 32 bits, finite numbers, strings) to the store;
// "" or what was wrong.
std::string writeSavedValues(SettingsStore& store, const nlohmann::json& values);

// True when `actual` matches `expected`: numbers within `tolerance`, strings and booleans exactly,
// arrays and objects element by element.
bool jsonMatches(const nlohmann::json& actual, const nlohmann::json& expected, double tolerance);

}  // namespace eng
