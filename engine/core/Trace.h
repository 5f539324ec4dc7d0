#pragma once
// The trace is the replayable record of what the game did: one JSON object per line, each with the
// frame number, the game time and the event. Nothing in it may depend on wall-clock time, addresses
// or unordered containers: the same data, scenario, seed and frame step give the same bytes.
#include <cstdint>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

using TraceFields = nlohmann::ordered_json;

class Trace {
 public:
  // Writes each event to `file` as it happens.
  bool open(const std::string& file);
  // Keeps events in memory too (the scenario runner matches them).
  void setRecording(bool on) { recording_ = on; }
  bool active() const { return out_ != nullptr || recording_; }

  void setNow(std::uint64_t frame, double time) { frame_ = frame; time_ = time; }
  // `fields` is an object of extra keys for the event.
  void emit(std::string_view event, TraceFields fields = TraceFields::object());

  const std::vector<TraceFields>& recorded() const { return recorded_; }
  void clearRecorded() { recorded_.clear(); }
  void close();

 private:
  std::unique_ptr<std::ofstream> out_;
  std::vector<TraceFields> recorded_;
  bool recording_ = false;
  std::uint64_t frame_ = 0;
  double time_ = 0.0;
};

}  // namespace eng
