/*
 * Registers the interface's components with the runtime's registry and gives scenarios steps and
 * expectations that act on the interface and read it. Each handler returns an empty string when it
 * succeeds and otherwise a message for the scenario's author. The press and toggle steps and the
 * text expectation find an object by path, while the tap step and the screen expectation compute a
 * fresh layout for a given screen size and judge by what a player would see there. The helpers
 * share no state: they pass errors back as strings, and a check that fails returns before anything
 * is pressed.
 */
#include "engine/ui/UiModule.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/runner/ScenarioSteps.h"
#include "engine/ui/Controls.h"
#include "engine/ui/ControlsHelp.h"
#include "engine/ui/Image.h"
#include "engine/ui/MarkerHud.h"
#include "engine/ui/PanelSwitch.h"
#include "engine/ui/SceneLoader.h"
#include "engine/ui/Text.h"
#include "engine/ui/TimelineDirector.h"
#include "engine/ui/TimeScaleControl.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/UiNavigator.h"
#include "engine/ui/ShowWhileActive.h"
#include "engine/ui/ShownFor.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/VolumePrompt.h"

namespace eng {

namespace {

// A string is put in plain quotes without JSON escaping; any other value is dumped as JSON, so a
// path of the wrong type can still be shown in a message.
std::string quoted(const nlohmann::json& j) { return j.is_string() ? "\"" + j.get<std::string>() + "\"" : j.dump(); }

// The control at `path`, pressable by a viewer; otherwise the reason in `error`.
UiControl* pressableControl(Runtime& rt, const nlohmann::json& path, std::string& error) {
  SceneObject* o = scenarioObject(rt, path, error);
  if (!o) return nullptr;
  auto c = o->getComponent<UiControl>();
  if (!c) {
    error = "no Button or Toggle on " + quoted(path);
    return nullptr;
  }
  // An empty reason from pressBlocker means the control can be pressed.
  if (const std::string why = c->pressBlocker(); !why.empty()) {
    error = "cannot press " + quoted(path) + ": " + why;
    return nullptr;
  }
  return c.get();
}

// Goes by path and the control's own state, without a layout, so a control that lies under a panel
// or off the screen can still be pressed here; the tap step is the one that checks the screen.
std::string pressStep(const nlohmann::json& step, StepContext& ctx) {
  std::string error;
  UiControl* c = pressableControl(ctx.runtime, step["press"], error);
  if (!c) return error;
  c->press();
  return {};
}

std::string toggleStep(const nlohmann::json& step, StepContext& ctx) {
  if (!step.contains("value") || !step["value"].is_boolean())
    return "a toggle step needs \"value\": true or false";
  std::string error;
  // The blocker is checked before the value, so a toggle that cannot be pressed fails the step
  // even when it already shows the wanted value.
  UiControl* c = pressableControl(ctx.runtime, step["toggle"], error);
  if (!c) return error;
  auto* t = dynamic_cast<Toggle*>(c);
  if (!t) return quoted(step["toggle"]) + " is a Button, not a Toggle";
  // A viewer clicks only when the toggle shows the other value.
  if (t->isOn != step["value"].get<bool>()) t->press();
  return {};
}

// Compares the object's text exactly, case and spaces included. "is" looks at the whole text and
// "visible" at what visibleText returns; with both given, both must match.
std::string textExpectation(const nlohmann::json& e, StepContext& ctx) {
  std::string error;
  SceneObject* o = scenarioObject(ctx.runtime, e["text"], error);
  if (!o) return error;
  if (!e.contains("is") && !e.contains("visible")) return "a text expectation needs \"is\" or \"visible\"";
  // Checking the types up front lets the get calls below run without throwing.
  for (const char* key : {"is", "visible"})
    if (e.contains(key) && !e[key].is_string()) return std::string("\"") + key + "\" must be a string";

  std::string text;
  const TextMeshLabel* label = nullptr;
  // Text is looked for first, so on an object with both components the TextMeshLabel is ignored
  // and "visible" is refused.
  if (auto t = o->getComponent<Text>()) {
    text = t->text;
  } else if (auto l = o->getComponent<TextMeshLabel>()) {
    label = l.get();
    text = label->text;
  } else {
    return "no Text or TextMeshLabel on " + quoted(e["text"]);
  }
  if (e.contains("is") && text != e["is"].get<std::string>())
    return "text of " + quoted(e["text"]) + " is \"" + text + "\", expected \"" + e["is"].get<std::string>() + "\"";
  if (e.contains("visible")) {
    if (!label) return quoted(e["text"]) + " is a Text; only a TextMeshLabel has a visible part";
    const std::string visible = label->visibleText();
    if (visible != e["visible"].get<std::string>())
      return "visible text of " + quoted(e["text"]) + " is \"" + visible + "\", expected \"" +
             e["visible"].get<std::string>() + "\"";
  }
  return {};
}

// "size": [w, h] of the screen a step or expectation looks at; the reference screen without it.
std::string screenSize(const nlohmann::json& j, float& width, float& height) {
  // The defaults are set before the early return, so a caller that gives no "size" gets 1280 x
  // 720.
  width = UiRect::kReferenceWidth;
  height = UiRect::kReferenceHeight;
  if (!j.contains("size")) return {};
  const auto& s = j["size"];
  // The order matters: array, length and integer type are tested before the values are read. A
  // fraction such as 1280.5 is refused, while 16 and 16384 themselves pass.
  if (!s.is_array() || s.size() != 2 || !s[0].is_number_integer() || !s[1].is_number_integer() ||
      s[0].get<long long>() < 16 || s[1].get<long long>() < 16 || s[0].get<long long>() > 16384 ||
      s[1].get<long long>() > 16384)
    return "\"size\" must be [width, height] in whole pixels from 16 to 16384, got " + s.dump();
  width = float(s[0].get<long long>());
  height = float(s[1].get<long long>());
  return {};
}

std::string boxText(const UiBox& b) { return fmt::format("[{:g}, {:g}, {:g}, {:g}]", b.x, b.y, b.w, b.h); }

// Why the player cannot tap `item` on `screen`, or "" when a finger at its centre presses it.
std::string tapBlocker(const UiScreen& screen, const UiItem& item) {
  // `item` must be an element of screen.items, because the result of hit is compared with it by
  // address. The reasons are tried from the item's own state outwards: off screen, not pressable,
  // covered by another control, then covered by a panel.
  const float cx = item.box.centreX(), cy = item.box.centreY();
  // The right and bottom edges are outside: on a 1280 wide screen a centre at x = 1280 is off
  // screen and one at 1279.5 is on it.
  if (cx < 0 || cy < 0 || cx >= screen.width || cy >= screen.height)
    return "its centre is off screen, box " + boxText(item.box);
  if (!item.pressable) return item.control ? item.control->pressBlocker() : "it cannot be pressed";
  const UiItem* top = screen.hit(cx, cy);
  if (top == &item) return {};
  if (top && top->object) return "it is covered by \"" + top->object->path() + "\"";
  // Items are in draw order, so walking backwards names the top-most panel first. A modal panel
  // counts wherever its box lies, an opaque one only if it contains the centre.
  for (auto it = screen.items.rbegin(); it != screen.items.rend(); ++it)
    if (it->kind == UiKind::Panel && (it->modal || (it->opaque && it->box.contains(cx, cy))))
      return std::string(it->modal ? "the modal panel " : "the panel ") +
             (it->object ? "\"" + it->object->path() + "\"" : std::string("of the engine")) + " takes the press";
  return "it is covered";
}

std::string tapStep(const nlohmann::json& step, StepContext& ctx) {
  const auto& label = step["tap"];
  if (!label.is_string()) return "\"tap\" names a control by its label, got " + label.dump();
  float width = 0, height = 0;
  if (auto e = screenSize(step, width, height); !e.empty()) return e;
  // -1 stands for no "index" given, which is allowed only when a single control matches.
  long long index = -1;
  if (step.contains("index")) {
    if (!step["index"].is_number_integer() || step["index"].get<long long>() < 0 || step["index"].get<long long>() > 100000)
      return "\"index\" must be a whole number of at least 0, got " + step["index"].dump();
    index = step["index"].get<long long>();
  }
  const UiScreen screen = layoutScreen(ctx.runtime, width, height);
  const std::string want = label.get<std::string>();
  const std::string there = "; tappable: " + screen.tappableLabels();
  std::vector<const UiItem*> matches;
  // The pointers refer into screen.items, so `screen` must stay alive and unchanged while they are
  // used. Matches keep draw order, and "index" counts in that order from 0, the bottom-most.
  for (const auto& item : screen.items)
    if (item.kind == UiKind::Control && item.text == want && screen.seen(item)) matches.push_back(&item);
  if (matches.empty()) {
    // Nothing seen matches, so a second pass over the unseen controls tells a hidden control from
    // a label that does not exist.
    for (const auto& item : screen.items)
      if (item.kind == UiKind::Control && item.text == want)
        return "\"" + want + "\" is not seen: " +
               (item.covered ? "an opaque panel covers it" : "it is off screen, box " + boxText(item.box)) + there;
    return "no control reading \"" + want + "\" is on screen" + there;
  }
  if (index < 0 && matches.size() > 1)
    return fmt::format("{} controls read \"{}\"; give \"index\" to pick one{}", matches.size(), want, there);
  if (index >= 0 && std::size_t(index) >= matches.size())
    return fmt::format("\"index\" {} but only {} control(s) read \"{}\"{}", index, matches.size(), want, there);
  // Without an index, -1 becomes 0, the sole match; with one, the check above has kept it below
  // the number of matches.
  const UiItem& item = *matches[std::size_t(std::max(index, 0LL))];
  if (const std::string why = tapBlocker(screen, item); !why.empty())
    return "cannot tap \"" + want + "\" (" + item.object->path() + "): " + why + there;
  item.control->press();
  return {};
}

// One entry of "shows"/"hides": "5000", "[Continue]" or {"is": "[Pause]", "box": [x, y, w, h]}.
struct ScreenEntry {
  std::string is;
  // Tells an entry without a box from one that expects a box of zeros.
  bool hasBox = false;
  UiBox box;
};

std::string readEntry(const nlohmann::json& j, ScreenEntry& out) {
  if (j.is_string()) {
    out.is = j.get<std::string>();
    return {};
  }
  if (!j.is_object() || !j.contains("is") || !j["is"].is_string())
    return "a screen entry is a string or {\"is\": \"[Label]\", \"box\": [x, y, w, h]}, got " + j.dump();
  out.is = j["is"].get<std::string>();
  if (j.contains("box")) {
    const auto& b = j["box"];
    if (!b.is_array() || b.size() != 4 || !std::all_of(b.begin(), b.end(), [](const auto& v) { return v.is_number(); }))
      return "\"box\" must be [x, y, w, h], got " + b.dump();
    out.hasBox = true;
    out.box = {b[0].get<float>(), b[1].get<float>(), b[2].get<float>(), b[3].get<float>()};
  }
  return {};
}

bool sameBox(const UiBox& a, const UiBox& b) {
  // In screen pixels, for each of the four numbers separately: an x of 100 matches 101 but not
  // 101.5. This absorbs rounding when a scenario writes whole pixels.
  constexpr float kTolerance = 1.0f;
  return std::abs(a.x - b.x) <= kTolerance && std::abs(a.y - b.y) <= kTolerance && std::abs(a.w - b.w) <= kTolerance &&
         std::abs(a.h - b.h) <= kTolerance;
}

std::string screenExpectation(const nlohmann::json& e, StepContext& ctx) {
  const auto& wanted = e["screen"];
  if (!wanted.is_object()) return "\"screen\" takes {\"shows\": [...], \"hides\": [...], \"only\": true}, got " + wanted.dump();
  // Refusing unknown keys makes a misspelt "hides" fail instead of passing unchecked.
  for (auto it = wanted.begin(); it != wanted.end(); ++it)
    if (it.key() != "shows" && it.key() != "hides" && it.key() != "only" && it.key() != "size")
      return "unknown screen key \"" + it.key() + "\"";
  float width = 0, height = 0;
  if (auto err = screenSize(wanted, width, height); !err.empty()) return err;
  std::vector<ScreenEntry> shows, hides;
  // Both lists are read in full before the layout is made, so a malformed entry is reported ahead
  // of any mismatch on screen.
  for (auto [key, list] : {std::pair{"shows", &shows}, std::pair{"hides", &hides}}) {
    if (!wanted.contains(key)) continue;
    if (!wanted[key].is_array()) return std::string("\"") + key + "\" must be a list, got " + wanted[key].dump();
    for (const auto& j : wanted[key]) {
      ScreenEntry entry;
      if (auto err = readEntry(j, entry); !err.empty()) return err;
      list->push_back(std::move(entry));
    }
  }
  if (wanted.contains("only") && !wanted["only"].is_boolean()) return "\"only\" must be true or false";
  const bool only = wanted.value("only", false);

  const UiScreen screen = layoutScreen(ctx.runtime, width, height);
  const std::string there = fmt::format("; on screen ({:g}x{:g}): {}", width, height, screen.describe());
  // Brackets mark a control, so "[Pause]" matches a control labelled Pause and "Pause" matches a
  // text.
  auto seenAs = [&](const UiItem& item) { return item.kind == UiKind::Control ? "[" + item.text + "]" : item.text; };
  for (const auto& want : shows) {
    std::vector<const UiItem*> found;
    for (const auto& item : screen.items)
      if (screen.seen(item) && seenAs(item) == want.is) found.push_back(&item);
    if (found.empty()) return "\"" + want.is + "\" is not on screen" + there;
    // Several items may read the same; one of them at the wanted box is enough, and the message
    // lists the boxes of all of them.
    if (want.hasBox && std::none_of(found.begin(), found.end(), [&](const UiItem* i) { return sameBox(i->box, want.box); })) {
      std::string at;
      for (const UiItem* i : found) at += (at.empty() ? "" : ", ") + boxText(i->box);
      return "\"" + want.is + "\" is at " + at + ", expected " + boxText(want.box) + there;
    }
  }
  for (const auto& not_ : hides)
    for (const auto& item : screen.items)
      if (screen.seen(item) && seenAs(item) == not_.is)
        return "\"" + not_.is + "\" is on screen" + (item.object ? " (" + item.object->path() + ")" : "") + there;
  // Compares by reading, not by count: two seen items reading "5000" are both allowed by one
  // "5000" in "shows". With "shows" empty or absent, any seen text or control fails.
  if (only)
    for (const auto& item : screen.items)
      if (screen.seen(item) && std::none_of(shows.begin(), shows.end(), [&](const ScreenEntry& s) { return s.is == seenAs(item); }))
        return "\"" + seenAs(item) + "\" is on screen" + (item.object ? " (" + item.object->path() + ")" : "") +
               " but not among \"shows\"" + there;
  return {};
}

}  // namespace

// The names given here are the type names that components are registered under, so renaming one
// breaks the scene data that uses it.
void installUi(Runtime& runtime) {
  auto& r = runtime.registry();
  r.add<Canvas>("Canvas");
  r.add<Text>("Text");
  r.add<Image>("Image");
  r.add<TextMeshLabel>("TextMeshLabel");
  r.add<Button>("Button");
  r.add<Toggle>("Toggle");
  r.add<TimelineDirector>("TimelineDirector");
  r.add<MarkerHud>("MarkerHud");
  r.add<SceneLoader>("SceneLoader");
  r.add<UiRect>("UiRect");
  r.add<PanelSwitch>("PanelSwitch");
  r.add<VolumePrompt>("VolumePrompt");
  r.add<ShownFor>("ShownFor");
  r.add<ShowWhileActive>("ShowWhileActive");
  r.add<TimeScaleControl>("TimeScaleControl");
  r.add<ControlsHelp>("ControlsHelp");
  // The check keeps a second call on the same runtime from adding another navigator, which would
  // handle each key twice.
  if (!UiNavigator::of(runtime)) runtime.addSubsystem<UiNavigator>(runtime);

  registerScenarioStep("press", pressStep);
  registerScenarioStep("toggle", toggleStep);
  registerScenarioStep("tap", tapStep);
  registerScenarioExpectation("text", textExpectation);
  registerScenarioExpectation("screen", screenExpectation);
}

}  // namespace eng
