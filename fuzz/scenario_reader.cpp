// Scenario steps: any step fails cleanly or runs, never an abort. Inputs that play long are left out
// so the fuzzer keeps moving.
#include <algorithm>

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

// What an input plays in all: its frames and its game time, every step's counts together, at the
// shortest and the longest frame any of its "frame_dt" steps sets and the largest time scale it
// sets. Each frame and each fixed step of physics is the cost, so a long play (a step of 30 s, 64 of
// them at 10 s a frame, a time scale of 1e30) is left out as a whole, not step by step: the fuzzer
// keeps moving and what a play of that length reaches, a short one does too.
struct Play {
  double frames = 0, waited = 0;  // counted frames, and seconds that become frames
  double shortestDt = 1.0 / 60.0, longestDt = 1.0 / 60.0;
  double largestScale = 1;
};

void addPlay(const nlohmann::json& j, Play& play) {
  if (j.is_object())
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it->is_number() && it->get<double>() > 0) {
        const double v = it->get<double>();
        if (it.key() == "frames") play.frames += v;
        if (it.key() == "wait" || it.key() == "seconds") play.waited += v;
        if (it.key() == "time_scale") play.largestScale = std::max(play.largestScale, v);
        if (it.key() == "frame_dt") {
          play.shortestDt = std::min(play.shortestDt, v);
          play.longestDt = std::max(play.longestDt, v);
        }
      }
      addPlay(*it, play);
    }
  if (j.is_array())
    for (const auto& e : j) addPlay(e, play);
}

bool tooLong(const nlohmann::json& j) {
  Play play;
  addPlay(j, play);
  const double frames = play.frames + play.waited / play.shortestDt;
  const double seconds = (play.frames * play.longestDt + play.waited) * play.largestScale;
  return !(frames <= 1800 && seconds <= 30);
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
