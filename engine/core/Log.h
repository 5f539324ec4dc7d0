#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace spdlog { class logger; }

namespace eng {

class SceneObject;

enum class LogLevel { Info, Warning, Error };
const char* toString(LogLevel level);

struct LogLine {
  LogLevel level;
  std::string text;
  std::string context;  // path of the object the line is about, or empty
};

// The debug log: single lines to stderr, and kept in memory so tests and scenarios can read them.
class Log {
 public:
  Log();
  ~Log();

  void info(std::string_view text, const SceneObject* context = nullptr) { write(LogLevel::Info, text, context); }
  void warning(std::string_view text, const SceneObject* context = nullptr) { write(LogLevel::Warning, text, context); }
  void error(std::string_view text, const SceneObject* context = nullptr) { write(LogLevel::Error, text, context); }
  void write(LogLevel level, std::string_view text, const SceneObject* context = nullptr);

  const std::vector<LogLine>& lines() const { return lines_; }
  bool contains(std::string_view fragment) const;
  std::size_t count(std::string_view fragment) const;
  void clear() { lines_.clear(); }

  void setEcho(bool toStderr) { echo_ = toStderr; }
  void setListener(std::function<void(const LogLine&)> listener) { listener_ = std::move(listener); }

 private:
  std::vector<LogLine> lines_;
  std::shared_ptr<spdlog::logger> out_;
  std::function<void(const LogLine&)> listener_;
  bool echo_ = true;
};

}  // namespace eng
