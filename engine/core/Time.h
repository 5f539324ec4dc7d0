#pragma once
#include <cstdint>

namespace eng {

class Trace;

// The game clock. Game time runs at the global time scale; nothing advances at time scale 0.
class Time {
 public:
  double time() const { return time_; }                 // game seconds since the run began
  double unscaledTime() const { return unscaledTime_; }
  // The frame's game delta time; inside fixed updates and physics reports, the fixed step.
  float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  float fixedDeltaTime() const { return fixedDeltaTime_; }
  void setFixedDeltaTime(float dt) { fixedDeltaTime_ = dt > 0 ? dt : fixedDeltaTime_; }
  float timeScale() const { return timeScale_; }
  void setTimeScale(float scale);
  std::uint64_t frameCount() const { return frameCount_; }
  // -1: as fast as the platform likes. The window client paces frames with it.
  int targetFrameRate() const { return targetFrameRate_; }
  void setTargetFrameRate(int fps);
  bool inFixedStep() const { return inFixedStep_; }

 private:
  friend class Runtime;
  Trace* trace_ = nullptr;
  double time_ = 0.0;
  double unscaledTime_ = 0.0;
  double fixedAccumulator_ = 0.0;
  float deltaTime_ = 0.0f;
  float unscaledDeltaTime_ = 0.0f;
  float fixedDeltaTime_ = 0.02f;
  float timeScale_ = 1.0f;
  std::uint64_t frameCount_ = 0;
  int targetFrameRate_ = -1;
  bool inFixedStep_ = false;
};

}  // namespace eng
