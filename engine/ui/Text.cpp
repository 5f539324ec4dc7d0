/*
 * Stores the words that texts and labels show, reports real changes to the trace while it is
 * active, and counts and cuts strings by code point rather than by byte. length() and prefix()
 * both step with nextChar(), so they agree on what one character is.
 */
#include "engine/ui/Text.h"

#include "engine/core/Runtime.h"

namespace eng {

bool Canvas::shown() const { return isActiveAndEnabled(); }

void Text::setText(const std::string& value) {
  // Counted before the comparison, so a call that changes nothing still shows up.
  ++setCalls;
  if (value == text) return;
  text = value;
  if (runtime().trace().active()) runtime().trace().emit("text set", {{"object", object().path()}, {"text", text}});
}

void Text::reflect(ClassBuilder<Text>& b) {
  b.field("text", &Text::text).field("color", &Text::color);
  b.op("setText", &Text::setText);
}

void TextMeshLabel::setText(const std::string& value) {
  if (value == text) return;
  text = value;
  if (runtime().trace().active()) runtime().trace().emit("text set", {{"object", object().path()}, {"text", text}});
}

std::string TextMeshLabel::visibleText() const {
  return std::string(utf8::prefix(text, maxVisibleCharacters < 0 ? 0 : std::size_t(maxVisibleCharacters)));
}

void TextMeshLabel::reflect(ClassBuilder<TextMeshLabel>& b) {
  b.field("text", &TextMeshLabel::text).field("maxVisibleCharacters", &TextMeshLabel::maxVisibleCharacters);
  b.op("setText", &TextMeshLabel::setText);
  b.op("setMaxVisibleCharacters", &TextMeshLabel::setMaxVisibleCharacters);
}

namespace utf8 {

namespace {
// Bytes after the first of a UTF-8 sequence have the form 10xxxxxx.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The end of the character starting at `i`: its lead byte and at most three continuation bytes.
std::size_t nextChar(std::string_view s, std::size_t i) {
  ++i;
  for (int k = 0; k < 3 && i < s.size() && continuation(s[i]); ++k) ++i;
  return i;
}
}  // namespace

std::size_t length(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i = nextChar(s, i)) ++n;
  return n;
}

std::string_view prefix(std::string_view s, std::size_t characters) {
  std::size_t i = 0;
  // For "é!", three bytes long, one character gives the first two bytes; asking for more than
  // there are gives the whole string.
  for (std::size_t n = 0; n < characters && i < s.size(); ++n) i = nextChar(s, i);
  return s.substr(0, i);
}

}  // namespace utf8

}  // namespace eng
