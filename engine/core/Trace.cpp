#include "engine/core/Trace.h"

namespace eng {

bool Trace::open(const std::string& file) {
  auto out = std::make_unique<std::ofstream>(file, std::ios::binary | std::ios::trunc);
  if (!*out) return false;
  out_ = std::move(out);
  return true;
}

void Trace::emit(std::string_view event, TraceFields fields) {
  if (!active()) return;
  TraceFields line = TraceFields::object();
  line["frame"] = frame_;
  line["time"] = time_;
  line["event"] = std::string(event);
  if (fields.is_object())
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = std::move(it.value());
  // Strings from data or the save may hold bytes that are not UTF-8: replaced, never thrown.
  if (out_) *out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  if (recording_) recorded_.push_back(std::move(line));
}

void Trace::close() {
  if (out_) out_->flush();
  out_.reset();
}

}  // namespace eng
