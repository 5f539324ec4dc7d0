#pragma once
// Reading JSON that comes from outside the program (data files, scenarios): every problem becomes one
// clear message, never an exception or a stack overflow. Nesting deeper than kMaxJsonDepth, a number
// too large for a double and a key given twice in one object are refused like malformed text.
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace eng {

inline constexpr int kMaxJsonDepth = 128;
inline constexpr std::size_t kMaxJsonFileBytes = std::size_t(256) << 20;

// "" on success, else what is wrong (without the file name).
std::string parseJson(std::string_view text, nlohmann::json& out);
// "" on success, else one message starting with the file's name.
std::string readJsonFile(const std::filesystem::path& file, nlohmann::json& out);

// Parsed files by path, each checked against the file's bytes when it is read again: a file read
// once more unchanged (a scene loaded again) is not parsed again.
class JsonFileCache {
 public:
  // The parsed file, or nullptr with one message starting with the file's name in `why`.
  std::shared_ptr<const nlohmann::json> read(const std::filesystem::path& file, std::string& why);
  void clear() { entries_.clear(); }

 private:
  struct Entry {
    std::string text;
    std::shared_ptr<const nlohmann::json> data;
  };
  std::map<std::string, Entry, std::less<>> entries_;
};

// A value as an error message quotes it: compact, invalid UTF-8 replaced, cut after `max` bytes.
std::string quoteJson(const nlohmann::json& value, std::size_t max = 80);
// Text from data as a log line or an error message shows it: control characters escaped, cut after
// `max` bytes.
std::string printableText(std::string_view text, std::size_t max = 200);

}  // namespace eng
