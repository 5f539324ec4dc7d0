#pragma once
// Records a window session as a scenario the headless runner plays to the same trace: the device
// input of every frame (through eng::InputRecorder), and the player's taps on the interface, by label
// where a finger at the control's centre would reach it, else by the control's path. F9 writes the
// file so far with an expectation of the state then (scene, money, where the player stands), so a
// session that shows a fault becomes a test that fails.
#include <SDL.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace eng {
class InputRecorder;
class InputSource;
class Runtime;
}  // namespace eng

namespace citygame {

// The tags of the game's player, the walker's first: what F9 marks and a live reload keeps in place.
inline const std::vector<std::string> kPlayerTags = {"dambul", "Player"};

class Recorder {
 public:
  // `header`: the scenario's keys before its steps (data, scene, seed, save); `frameDt` the step.
  Recorder(std::string file, nlohmann::ordered_json header, double frameDt);
  // The device source as the game should see it: recorded on its way in.
  std::shared_ptr<eng::InputSource> wrap(std::shared_ptr<eng::InputSource> device);
  // A pointer event in drawable pixels, before the interface handles it: notes the press it makes.
  void pointer(eng::Runtime& rt, const SDL_Event& e, int width, int height);
  // Adds an expectation of the current state, then writes the file; false (and why) when it cannot.
  bool mark(eng::Runtime& rt, std::string& error);
  bool write(std::string& error) const;
  const std::string& file() const { return file_; }

 private:
  void press(eng::Runtime& rt, float x, float y, int width, int height);

  std::string file_;
  nlohmann::ordered_json header_;
  std::shared_ptr<eng::InputRecorder> input_;
};

}  // namespace citygame
