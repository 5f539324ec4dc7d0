// Scenario steps: any step fails cleanly or runs, never an abort. Long runs are cut short so the
// fuzzer keeps moving.
#include "engine/core/JsonFile.h"
#include "engine/runner/ScenarioRunner.h"
#include "engine/scene/SceneManager.h"
#include "fuzz/FuzzSupport.h"

namespace {
// A "dump" step writes the file it names: never from a fuzz input, which could name any file.
bool writesFiles(const nlohmann::json& j) {
  if (j.is_object()) {
    if (j.contains("dump")) return true;
    for (const auto& v : j)
      if (writesFiles(v)) return true;
  }
  if (j.is_array())
    for (const auto& e : j)
      if (writesFiles(e)) return true;
  return false;
}

bool tooLong(const nlohmann::json& j) {
  if (j.is_object())
    for (auto it = j.begin(); it != j.end(); ++it) {
      if ((it.key() == "frames" || it.key() == "wait" || it.key() == "seconds") && it->is_number() &&
          it->get<double>() > 30)
        return true;
      if (tooLong(*it)) return true;
    }
  if (j.is_array())
    for (const auto& e : j)
      if (tooLong(e)) return true;
  return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nlohmann::json steps;
  if (!eng::parseJson(fuzzsupport::text(data, size), steps).empty() || tooLong(steps) || writesFiles(steps)) return 0;
  eng::Runtime& rt = fuzzsupport::clearedRuntime();
  static const nlohmann::json scene = nlohmann::json::parse(R"({"objects": [
    {"name": "Player", "tag": "dambul", "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "CapsuleCollider"}]},
    {"name": "Canvas", "children": [{"name": "Money", "components": [{"type": "Text", "text": "0"}]}]}]})");
  rt.scenes().loadFromJson("Fuzz", scene);
  eng::ScenarioRunner runner(rt, 1.0 / 60.0);
  if (steps.is_object() && steps.contains("save")) (void)eng::writeSavedValues(rt.store(), steps["save"]);
  if (steps.is_object() && steps.contains("steps")) steps = steps["steps"];
  if (steps.is_array())
    for (std::size_t i = 0; i < steps.size() && i < 64; ++i) runner.runStep(steps[i], i + 1);
  else
    runner.runStep(steps, 1);
  rt.log().clear();
  return 0;
}
