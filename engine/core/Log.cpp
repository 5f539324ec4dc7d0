/*
 * Builds each log line once in escaped form, then passes it to stderr, to the listener and to the
 * stored list, in that order. Turning echo off silences only stderr. Neither the sink nor the list
 * takes a lock, so calls must come one at a time.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "engine/core/JsonFile.h"
#include "engine/core/SceneObject.h"

namespace eng {

const char* toString(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

Log::Log() {
  auto sink = std::make_shared<spdlog::sinks::stderr_sink_st>();
  out_ = std::make_shared<spdlog::logger>("game", sink);
  out_->set_pattern("[%l] %v");
  out_->set_level(spdlog::level::info);
}

Log::~Log() = default;

void Log::write(LogLevel level, std::string_view text, const SceneObject* context) {
  // One line each, whatever names from data hold: control characters escaped, very long text cut.
  LogLine line{level, printableText(text, 4000), context ? printableText(context->path(), 400) : std::string()};
  if (echo_) {
    const auto lvl = level == LogLevel::Error     ? spdlog::level::err
                     : level == LogLevel::Warning ? spdlog::level::warn
                                                  : spdlog::level::info;
    // The text goes in as an argument, so braces in it are not read as format fields.
    if (line.context.empty()) out_->log(lvl, "{}", line.text);
    else out_->log(lvl, "{} ({})", line.text, line.context);
  }
  // Runs before the line is moved into the list, so a listener reading lines() does not find it
  // there yet.
  if (listener_) listener_(line);
  lines_.push_back(std::move(line));
}

bool Log::contains(std::string_view fragment) const { return count(fragment) > 0; }

// Counts matching lines, not occurrences, and looks at the escaped text without the context. An
// empty fragment matches every line.
std::size_t Log::count(std::string_view fragment) const {
  std::size_t n = 0;
  for (const auto& l : lines_)
    if (l.text.find(fragment) != std::string::npos) ++n;
  return n;
}

}  // namespace eng
