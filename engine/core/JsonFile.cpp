#include "engine/core/JsonFile.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

namespace eng {

namespace {

// Builds the document from the parser's events with one stack, checking depth and keys as it goes:
// linear in the text, where the parser's own callback form rescans a container after every member.
class CheckedBuilder {
 public:
  using json = nlohmann::json;
  explicit CheckedBuilder(json& root) : root_(root) {}

  std::string why;  // set when the text is refused

  bool null() { return value(nullptr); }
  bool boolean(bool v) { return value(v); }
  bool number_integer(json::number_integer_t v) { return value(v); }
  bool number_unsigned(json::number_unsigned_t v) { return value(v); }
  bool number_float(json::number_float_t v, const json::string_t&) { return value(v); }
  bool string(json::string_t& v) { return value(std::move(v)); }
  bool binary(json::binary_t& v) { return value(json::binary(std::move(v))); }
  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(json::string_t& k) {
    if (tooDeep(stack_.size())) return false;
    json& object = *stack_.back();
    if (object.contains(k)) {
      why = "key " + quoteJson(json(k)) + " given twice in one object";
      return false;
    }
    slot_ = &object[std::move(k)];
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    why = std::string("malformed JSON: ") + e.what();
    return false;
  }

 private:
  bool tooDeep(std::size_t depth) {
    if (depth <= std::size_t(kMaxJsonDepth)) return false;
    why = fmt::format("nested deeper than {} levels", kMaxJsonDepth);
    return true;
  }
  json* place(json&& v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.emplace_back(std::move(v));
      return &parent.back();
    }
    *slot_ = std::move(v);
    return slot_;
  }
  bool value(json&& v) {
    if (tooDeep(stack_.size())) return false;
    place(std::move(v));
    return true;
  }
  bool open(json&& container) {
    if (tooDeep(stack_.size())) return false;
    stack_.push_back(place(std::move(container)));
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }

  json& root_;
  std::vector<json*> stack_;
  json* slot_ = nullptr;
};

}  // namespace

std::string parseJson(std::string_view text, nlohmann::json& out) {
  out = nullptr;
  CheckedBuilder builder(out);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true, false);
  } catch (const nlohmann::json::exception& e) {
    builder.why = std::string("malformed JSON: ") + e.what();
  }
  if (ok && builder.why.empty()) return {};
  out = nullptr;
  return builder.why.empty() ? std::string("malformed JSON") : builder.why;
}

namespace {

// A path as messages show it: a long one keeps its end, which names the file.
std::string fileName(const std::filesystem::path& file) {
  const std::string s = file.string();
  constexpr std::size_t kKeep = 160;
  if (s.size() <= kKeep + 40) return printableText(s);
  return printableText(s.substr(0, 40)) + "..." + printableText(s.substr(s.size() - kKeep));
}

// The file's bytes, or "" in `text` and the reason (starting with the file's name) returned.
std::string readText(const std::filesystem::path& file, const std::string& name, std::string& text) {
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (ec || !std::filesystem::exists(status)) return name + ": cannot be read (" + (ec ? ec.message() : "missing") + ")";
  if (!std::filesystem::is_regular_file(status)) return name + ": is not a file";
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return name + ": cannot be read (" + ec.message() + ")";
  if (size > kMaxJsonFileBytes) return fmt::format("{}: larger than {} MB", name, kMaxJsonFileBytes >> 20);
  // Read with error codes, not streams: a device or a kernel file that fails a read is a message.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), &std::fclose);
  if (!in) return name + ": cannot be read (" + std::generic_category().message(errno) + ")";
  // One byte more than the file's size is asked for, so a file that grows, or a kernel file whose
  // size the system does not know, is refused rather than read without end.
  text.assign(std::size_t(size) + 1, '\0');
  const std::size_t have = std::fread(text.data(), 1, text.size(), in.get());
  if (std::ferror(in.get())) {
    const int error = errno;
    text.clear();
    return name + ": cannot be read (" + std::generic_category().message(error) + ")";
  }
  if (have != size) {
    text.clear();
    return name + ": cannot be read (it does not hold the bytes its size says: a kernel file, or one being written)";
  }
  text.resize(have);
  return {};
}

}  // namespace

std::string readJsonFile(const std::filesystem::path& file, nlohmann::json& out) {
  const std::string name = fileName(file);
  std::string text;
  if (std::string why = readText(file, name, text); !why.empty()) return why;
  if (std::string why = parseJson(text, out); !why.empty()) return name + ": " + why;
  return {};
}

std::shared_ptr<const nlohmann::json> JsonFileCache::read(const std::filesystem::path& file, std::string& why) {
  const std::string name = fileName(file);
  std::string text;
  why = readText(file, name, text);
  if (!why.empty()) return nullptr;
  const auto known = entries_.find(file.string());
  if (known != entries_.end() && known->second.text == text) return known->second.data;
  auto data = std::make_shared<nlohmann::json>();
  if (why = parseJson(text, *data); !why.empty()) {
    why = name + ": " + why;
    return nullptr;
  }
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
