#include "engine/core/JsonFile.h"

#include <fmt/format.h>

#include <fstream>
#include <iterator>
#include <set>
#include <system_error>
#include <vector>

namespace eng {

namespace {

struct Refused {
  std::string why;
};

}  // namespace

std::string parseJson(std::string_view text, nlohmann::json& out) {
  using nlohmann::json;
  std::vector<std::set<std::string, std::less<>>> keys;  // of each object being read
  auto check = [&keys](int depth, json::parse_event_t event, json& parsed) {
    if (depth > kMaxJsonDepth) throw Refused{fmt::format("nested deeper than {} levels", kMaxJsonDepth)};
    switch (event) {
      case json::parse_event_t::object_start: keys.emplace_back(); break;
      case json::parse_event_t::object_end:
        if (!keys.empty()) keys.pop_back();
        break;
      case json::parse_event_t::key:
        if (!keys.empty() && !keys.back().insert(parsed.get<std::string>()).second)
          throw Refused{"key " + quoteJson(parsed) + " given twice in one object"};
        break;
      default: break;
    }
    return true;
  };
  try {
    out = json::parse(text.begin(), text.end(), check);
  } catch (const Refused& r) {
    out = nullptr;
    return r.why;
  } catch (const json::exception& e) {
    out = nullptr;
    return std::string("malformed JSON: ") + e.what();
  }
  return {};
}

std::string readJsonFile(const std::filesystem::path& file, nlohmann::json& out) {
  const std::string name = printableText(file.string());
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (ec || !std::filesystem::exists(status)) return name + ": cannot be read (" + (ec ? ec.message() : "missing") + ")";
  if (!std::filesystem::is_regular_file(status)) return name + ": is not a file";
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return name + ": cannot be read (" + ec.message() + ")";
  if (size > kMaxJsonFileBytes) return fmt::format("{}: larger than {} MB", name, kMaxJsonFileBytes >> 20);
  std::ifstream in(file, std::ios::binary);
  if (!in) return name + ": cannot be read";
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return name + ": cannot be read";
  if (std::string why = parseJson(text, out); !why.empty()) return name + ": " + why;
  return {};
}

std::string quoteJson(const nlohmann::json& value, std::size_t max) {
  std::string s = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (s.size() > max) {
    std::size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    s = s.substr(0, cut) + "...";
  }
  return s;
}

std::string printableText(std::string_view text, std::size_t max) {
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < max; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c == 0x7f) out += fmt::format("\\x{:02x}", c);
    else out += char(c);
  }
  if (text.size() > max) out += "...";
  return out;
}

}  // namespace eng
