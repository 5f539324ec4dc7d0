#pragma once
// The story's milestones as a headless run prints them, one line each: every scene entered, the
// missions started, passed and failed, the balance whenever it changes, every ad put on screen.
// Which shown object or saved key marks which mission is the game's data (data/milestones.json);
// scenes, money and ads need no data.
#include <filesystem>
#include <functional>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Subsystem.h"

namespace eng {
class Runtime;
}

namespace citygame {

class Milestones final : public eng::Subsystem {
 public:
  using Sink = std::function<void(const std::string& line)>;

  // Reads `file` when it exists; a problem with it is returned (naming the file) and the run goes on
  // with the milestones that need no data.
  Milestones(eng::Runtime& runtime, Sink sink);
  std::string load(const std::filesystem::path& file);

  void sceneLoaded(eng::Scene& scene) override;
  void sceneUnloading(eng::Scene& scene) override;
  void objectActivityChanged(eng::SceneObject& object) override;
  void endFrame() override;

 private:
  struct Watch {
    enum class Kind { Shown, Hidden, Stored } kind;
    std::string scene;  // empty: any scene
    std::string what;   // object path, or store key
    std::string leaf;   // last name of the path: the cheap test before the path is built
    std::string say;
    bool present = false;  // Stored: the key is in the store
  };

  eng::Runtime& rt_;
  Sink sink_;
  std::vector<Watch> watches_;
  // Scenes whose load and first frame are over: what their objects do while loading and starting up
  // (coming up, start-up code hiding its panels) is how the scene begins, not a milestone.
  std::vector<std::pair<const eng::Scene*, std::uint64_t>> starting_;  // with the frame of its load
  std::vector<const eng::Scene*> loaded_;
  bool objectWatches_ = false;
  bool moneySeen_ = false;
  int money_ = 0;
  int adOnScreen_ = 0;
  bool banner_ = false;
};

}  // namespace citygame
