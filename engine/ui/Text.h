#pragma once
// Panels and texts. Nothing is drawn here: the window client reads this state.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Types.h"

namespace eng {

// The root of a panel. Its object's activity shows and hides the panel; switching the component
// off hides it too and makes the controls below it unpressable.
class Canvas final : public Component {
 public:
  bool shown() const;
};

class Text final : public Component {
 public:
  std::string text;
  Color color;

  // Only a change reaches the trace.
  void setText(const std::string& value);
  // setText calls so far, every Text together: benchmarks check that quiet frames make none.
  inline static std::uint64_t setCalls = 0;
  const std::string& getText() const { return text; }
  void setColor(Color c) { color = c; }

  static void reflect(ClassBuilder<Text>& b);
};

// A text label that can reveal its text a few characters at a time.
class TextMeshLabel final : public Component {
 public:
  std::string text;
  int maxVisibleCharacters = 99999;  // in code points; below 0 counts as 0

  void setText(const std::string& value);
  const std::string& getText() const { return text; }
  void setMaxVisibleCharacters(int n) { maxVisibleCharacters = n; }
  // The first maxVisibleCharacters characters of the text.
  std::string visibleText() const;

  static void reflect(ClassBuilder<TextMeshLabel>& b);
};

namespace utf8 {
// Characters are code points; a stray continuation byte counts as one character.
std::size_t length(std::string_view s);
std::string_view prefix(std::string_view s, std::size_t characters);
}  // namespace utf8

}  // namespace eng
