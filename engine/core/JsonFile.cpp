/*
 * Turns JSON text or files into nlohmann documents, reporting failure through a returned string or
 * `why` instead of an exception. A file passes through readText, which checks its kind and size
 * before loading the bytes, and then parseJson, which parses under a callback able to refuse the
 * text midway. Both file readers put the file's name in front of the parser's message. The cache
 * keeps the bytes beside the parsed document and compares them on the next read.
 */
#include "engine/core/JsonFile.h"

#include <fmt/format.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <system_error>
#include <vector>

namespace eng {

namespace {

// Thrown inside a parse callback to stop the parser at once; parseChecked turns it into the
// returned message.
struct Refused {
  std::string why;
};

// Parses with `check` called on every event; what it throws is the reason for refusing the text.
template <class Check>
std::string parseChecked(std::string_view text, nlohmann::json& out, Check&& check) {
  using nlohmann::json;
  try {
    out = json::parse(text.begin(), text.end(), check);
  } catch (const Refused& r) {
    // The throw skipped the assignment, so `out` would still hold whatever the caller had in it.
    out = nullptr;
    return r.why;
  } catch (const json::exception& e) {
    out = nullptr;
    return std::string("malformed JSON: ") + e.what();
  }
  return {};
}

// parseChecked does not catch this type, so it travels up to parseJson and triggers the second
// pass.
struct DuplicateKey {};

}  // namespace

std::string parseJson(std::string_view text, nlohmann::json& out) {
  using nlohmann::json;
  auto tooDeep = [](int depth) {
    if (depth > kMaxJsonDepth) throw Refused{fmt::format("nested deeper than {} levels", kMaxJsonDepth)};
  };
  // Keys are counted, and an object with fewer members than keys had one twice; only then is the
  // text read again with every key kept, to name it.
  std::vector<std::size_t> counts;  // of each object being read
  try {
    return parseChecked(text, out, [&](int depth, json::parse_event_t event, json& parsed) {
      tooDeep(depth);
      switch (event) {
        case json::parse_event_t::object_start: counts.push_back(0); break;
        case json::parse_event_t::key: ++counts.back(); break;
        case json::parse_event_t::object_end:
          // A repeated key overwrites the earlier member: {"a":1,"a":2} counts two keys but ends
          // with one member.
          if (parsed.size() != counts.back()) throw DuplicateKey{};
          counts.pop_back();
          break;
        default: break;
      }
      // Keeps every value; dropping one would leave an object with fewer members than counted keys
      // and look like a duplicate.
      return true;
    });
  } catch (const DuplicateKey&) {
  }
  std::vector<std::set<std::string, std::less<>>> keys;  // of each object being read
  return parseChecked(text, out, [&](int depth, json::parse_event_t event, json& parsed) {
    tooDeep(depth);
    switch (event) {
      case json::parse_event_t::object_start: keys.emplace_back(); break;
      case json::parse_event_t::object_end:
        if (!keys.empty()) keys.pop_back();
        break;
      case json::parse_event_t::key:
        // Only the innermost object's set is consulted, so a nested object may reuse a key of its
        // parent.
        if (!keys.empty() && !keys.back().insert(parsed.get<std::string>()).second)
          throw Refused{"key " + quoteJson(parsed) + " given twice in one object"};
        break;
      default: break;
    }
    return true;
  });
}

namespace {

// The file's bytes, or "" in `text` and the reason (starting with the file's name) returned.
std::string readText(const std::filesystem::path& file, const std::string& name, std::string& text) {
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  // The error code overloads keep the filesystem calls from throwing for a bad path; "missing" is
  // used when the system gave no message of its own.
  if (ec || !std::filesystem::exists(status)) return name + ": cannot be read (" + (ec ? ec.message() : "missing") + ")";
  if (!std::filesystem::is_regular_file(status)) return name + ": is not a file";
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return name + ": cannot be read (" + ec.message() + ")";
  // The limit itself is accepted. Shifting 256 << 20 bytes right by 20 gives the 256 shown in the
  // message.
  if (size > kMaxJsonFileBytes) return fmt::format("{}: larger than {} MB", name, kMaxJsonFileBytes >> 20);
  std::ifstream in(file, std::ios::binary);
  if (!in) return name + ": cannot be read";
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return name + ": cannot be read";
  return {};
}

}  // namespace

std::string readJsonFile(const std::filesystem::path& file, nlohmann::json& out) {
  const std::string name = printableText(file.string());
  std::string text;
  if (std::string why = readText(file, name, text); !why.empty()) return why;
  if (std::string why = parseJson(text, out); !why.empty()) return name + ": " + why;
  return {};
}

std::shared_ptr<const nlohmann::json> JsonFileCache::read(const std::filesystem::path& file, std::string& why) {
  const std::string name = printableText(file.string());
  std::string text;
  why = readText(file, name, text);
  if (!why.empty()) return nullptr;
  // Keyed by the raw path, since `name` is escaped and cut and two long paths could share it. The
  // file is read in full each time; a match saves only the parsing.
  const auto known = entries_.find(file.string());
  if (known != entries_.end() && known->second.text == text) return known->second.data;
  auto data = std::make_shared<nlohmann::json>();
  if (why = parseJson(text, *data); !why.empty()) {
    why = name + ": " + why;
    return nullptr;
  }
  // Reached only after a good parse, so a broken edit leaves the previous entry in place. Callers
  // holding the replaced document keep it alive through their shared_ptr.
  entries_.insert_or_assign(file.string(), Entry{std::move(text), data});
  return data;
}

std::string quoteJson(const nlohmann::json& value, std::size_t max) {
  // With the default handler, dump throws on invalid UTF-8.
  std::string s = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (s.size() > max) {
    // With max 80 and a two-byte character at bytes 79 and 80, s[80] is a continuation byte, so
    // the cut moves to 79 and drops the character whole.
    std::size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    s = s.substr(0, cut) + "...";
  }
  return s;
}

std::string printableText(std::string_view text, std::size_t max) {
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < max; ++i) {
    // Unsigned, so that bytes of 0x80 and above, as in UTF-8 text, pass through instead of
    // comparing as negative and being escaped.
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
