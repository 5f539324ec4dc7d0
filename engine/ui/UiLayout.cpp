/*
 * Flattens the canvases, joystick and engine overlays into one list of boxes in screen pixels,
 * ordered from back to front, and answers what can be seen and pressed there. Builder appends the
 * items, then settle() marks those under modal or opaque panels, so it has to run after the last
 * item is in. layoutScreen() lays out the running game and layoutScene() a single scene judged by
 * its own activity flags. The queries on UiScreen rely on the list's order: hit() searches it from
 * the back, and tappable() asks hit() whether a control's centre really reaches it.
 */
#include "engine/ui/UiLayout.h"

#include <algorithm>
#include <optional>
#include <fmt/format.h>

#include "engine/ads/AdNetwork.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Touchpad.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Image.h"
#include "engine/ui/SceneLoader.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"

namespace eng {

namespace {

// The window's face sets most characters a little narrower than this share of their height.
constexpr float kGlyphWidth = 0.56f;
constexpr float kLineHeight = 1.2f;
constexpr float kMaxAutoFont = 36.0f;  // reference pixels
constexpr float kFallbackMargin = 12.0f;
constexpr float kFallbackGap = 8.0f;
constexpr float kFallbackFont = 26.0f;

UiBox boxOf(const UiRect::Box& b) { return {b.x, b.y, b.w, b.h}; }

// Words fill lines up to `maxWidth`; a word longer than a line stands alone on its own.
std::vector<std::string> wrap(const std::string& text, float px, float maxWidth) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Equality is let in so that an empty text, or one ending in a newline, still yields a last
  // empty line.
  while (start <= text.size()) {
    const std::size_t nl = text.find('\n', start);
    const std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    std::string line;
    std::size_t i = 0;
    while (i < para.size()) {
      const std::size_t space = para.find(' ', i);
      const std::string word = para.substr(i, space == std::string::npos ? std::string::npos : space - i);
      const std::string candidate = line.empty() ? word : line + " " + word;
      // At 10 pixels a character takes 5.6, so "hello you" needs 50.4 and breaks in a width of 50.
      // An empty line takes its word unmeasured, or a long word would push out blank lines.
      if (!line.empty() && textWidth(candidate, px) > maxWidth) {
        lines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
      if (space == std::string::npos) break;
      i = space + 1;
    }
    lines.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

// Appends items to a screen whose width, height and scale must already be set, since placing and
// the fallback column use them. Later items lie in front of earlier ones.
class Builder {
 public:
  Builder(UiScreen& s, std::function<bool(const SceneObject&)> shown, bool live)
      : s_(s), shown_(std::move(shown)), live_(live) {
    columnY_ = kFallbackMargin * s_.scale;
    columnX_ = kFallbackMargin * s_.scale;
  }

  void canvas(const SceneObject& root) {
    // The first canvas gets 0. A canvas whose root turns out hidden uses up a number as well.
    ++canvas_;
    walk(root, root);
  }

  void joystick(const Touchpad& pad) {
    UiItem item;
    item.kind = UiKind::Joystick;
    item.object = &pad.object();
    item.touchpad = &pad;
    if (auto r = pad.object().getComponent<UiRect>()) {
      item.box = boxOf(r->place(s_.width, s_.height));
    } else {
      // Under the left thumb.
      UiRect where;
      where.anchor = {0, 1};
      where.pivot = {0, 1};
      where.offset = {36, -36};
      where.size = {176, 176};
      item.box = boxOf(where.place(s_.width, s_.height));
    }
    s_.items.push_back(std::move(item));
  }

  // A panel of the engine's own over everything (loading screen, full-screen ad, banner).
  void overlay(UiBox box, Color color, bool modal, const std::string& text) {
    UiItem panel;
    panel.kind = UiKind::Panel;
    panel.box = box;
    panel.color = color;
    // Set whatever the colour's alpha, so the banner at 0.92 still covers what lies wholly under
    // it and takes presses.
    panel.opaque = true;
    panel.modal = modal;
    s_.items.push_back(panel);
    UiItem t;
    t.kind = UiKind::Text;
    t.text = text;
    // Dark on a light panel, light on a dark one.
    const float light = 0.2126f * color.r + 0.7152f * color.g + 0.0722f * color.b;
    // The weights add up to 1, so the banner's 0.98 grey gives 0.98 and dark words, while the
    // loading screen's colour gives about 0.05 and white ones.
    t.color = light > 0.5f ? Color{0.12f, 0.12f, 0.12f, 1} : Color{1, 1, 1, 1};
    t.fontPx = kFallbackFont * s_.scale;
    t.lines = {text};
    t.align = 0.5f;
    // The words end about a third of the way down. On a banner 50 high at scale 1, 17.5 - 26 is
    // negative, so they start at its top edge.
    t.box = {box.x, box.y + std::max(0.0f, box.h * 0.35f - t.fontPx), box.w, t.fontPx * kLineHeight};
    s_.items.push_back(std::move(t));
  }

  std::string label(const SceneObject& o) const {
    if (const Text* t = firstText(o)) return t->getText();
    return o.name();
  }

 private:
  const Text* firstText(const SceneObject& o) const {
    // The object's own Text wins, then the children's in depth-first order, skipping hidden
    // branches.
    if (auto t = o.getComponent<Text>()) return t.get();
    for (const SceneObject* c : o.children())
      if (shown_(*c))
        if (const Text* t = firstText(*c)) return t;
    return nullptr;
  }

  bool pressable(const UiControl& c, const SceneObject& o) const {
    // A running game lets the control decide. Otherwise the answer comes from the scene data: a
    // switched-off canvas on the object or anywhere above it rules the press out.
    if (live_) return c.canPress();
    if (!c.enabled() || !c.interactable) return false;
    for (const SceneObject* p = &o; p; p = p->parent())
      for (const Canvas* cv : p->getComponents<Canvas>())
        if (!cv->enabled()) return false;
    return true;
  }

  UiBox fallback(float w, float h) {
    // One column for every canvas, so fixtures' elements never lie on top of each other; a full
    // column goes on in the next one to the right.
    const float margin = kFallbackMargin * s_.scale;
    // At scale 1 on a height of 720, controls 64 high start at 12, 84 and so on; the tenth would
    // end at 724, past 708, and opens a new column. The first test keeps an element taller than
    // the screen from leaving an empty column behind.
    if (columnY_ > margin && columnY_ + h > s_.height - margin) {
      columnX_ += columnWidth_ + margin;
      columnY_ = margin;
      columnWidth_ = 0;
    }
    const UiBox b{columnX_, columnY_, w, h};
    columnY_ += h + kFallbackGap * s_.scale;
    columnWidth_ = std::max(columnWidth_, w);
    return b;
  }

  void walk(const SceneObject& o, const SceneObject& root) {
    // Returning here drops the whole branch, so a child is reached only through shown parents.
    if (!shown_(o)) return;
    if (&o != &root && o.getComponent<Canvas>()) return;  // a nested canvas is laid out on its own
    const auto rect = o.getComponent<UiRect>();
    const std::optional<UiBox> placedBox =
        rect ? std::optional<UiBox>(boxOf(rect->place(s_.width, s_.height))) : std::nullopt;

    const auto image = o.getComponent<Image>();
    const bool coloured = image && image->enabled() && image->color.a > 0.0f;
    // A modal rect gets a panel even without a visible image, fully clear, because hit() needs an
    // item to stop at.
    if (coloured || (rect && rect->modal)) {
      UiItem panel;
      panel.kind = UiKind::Panel;
      panel.object = &o;
      // A fade without a place covers the whole screen.
      panel.box = placedBox ? *placedBox : UiBox{0, 0, s_.width, s_.height};
      panel.color = coloured ? image->color : Color{0, 0, 0, 0};
      panel.coin = coloured && image->coin();
      panel.opaque = coloured && image->color.a >= 0.999f && !panel.coin;  // a disc leaves its box's corners open
      panel.modal = rect && rect->modal;
      panel.canvas = canvas_;
      s_.items.push_back(std::move(panel));
    }

    if (auto control = o.getComponent<UiControl>(); control && control->enabled()) {
      UiItem item;
      item.kind = UiKind::Control;
      item.object = &o;
      item.control = control.get();
      item.text = label(o);
      item.canvas = canvas_;
      item.pressable = pressable(*control, o);
      if (auto toggle = o.getComponent<Toggle>()) {
        item.toggle = true;
        item.isOn = toggle->isOn;
      }
      item.fontPx = (rect && rect->fontSize > 0 ? rect->fontSize : kFallbackFont) * s_.scale;
      if (placedBox) {
        item.box = *placedBox;
      } else {
        item.placed = false;
        // At scale 1 a character takes 14.56 pixels: "Play" needs 98.24 with its padding and gets
        // the minimum of 160, while ten characters get 185.6.
        const float w = std::max(160.0f * s_.scale, textWidth(item.text, item.fontPx) + 40.0f * s_.scale);
        item.box = fallback(w, 64.0f * s_.scale);
      }
      s_.items.push_back(std::move(item));
      return;  // what lies below a control is its label, drawn with it
    }

    std::string text;
    Color colour{1, 1, 1, 1};
    if (auto t = o.getComponent<Text>(); t && t->enabled()) {
      text = t->getText();
      colour = t->color;
    } else if (auto l = o.getComponent<TextMeshLabel>(); l && l->enabled()) {
      text = l->visibleText();  // the dialogue panel reveals letter by letter
    }
    // Blank or fully clear text shows nothing.
    if (text.find_first_not_of(" \t\r\n") != std::string::npos && colour.a > 0.0f) {
      UiItem item;
      item.kind = UiKind::Text;
      item.object = &o;
      item.text = text;
      item.color = colour;
      item.canvas = canvas_;
      if (placedBox) {
        // Without a font size of its own, the text takes 70% of the rect's height up to the cap: a
        // height of 40 gives 28, and 100 gives 36 instead of 70.
        const float ref = rect->fontSize > 0 ? rect->fontSize : std::min(rect->size.y * 0.7f, kMaxAutoFont);
        item.fontPx = ref * s_.scale;
        item.box = *placedBox;
        // The horizontal pivot doubles as the alignment, so one outside 0 to 1 is clamped.
        item.align = std::clamp(rect->pivot.x, 0.0f, 1.0f);
        item.lines = wrap(text, item.fontPx, item.box.w);
      } else {
        item.placed = false;
        item.fontPx = kFallbackFont * s_.scale;
        // With a width this large only the text's own newlines break lines; the box is then fitted
        // to the widest one.
        item.lines = wrap(text, item.fontPx, 1e9f);
        float w = 0;
        for (const auto& l : item.lines) w = std::max(w, textWidth(l, item.fontPx));
        item.box = fallback(w, item.fontPx * kLineHeight * float(item.lines.size()));
      }
      s_.items.push_back(std::move(item));
    }
    // Children come after their parent's own panel and text, and so lie over them.
    for (const SceneObject* c : o.children()) walk(*c, root);
  }

  UiScreen& s_;
  std::function<bool(const SceneObject&)> shown_;
  bool live_;
  int canvas_ = -1;
  // Where the next element without a place goes; shared by all canvases of this builder.
  float columnX_ = 0, columnY_ = 0, columnWidth_ = 0;
};

// What lies under opaque and modal panels, worked out once everything is placed.
void settle(UiScreen& s) {
  // Leaves `at` on the last modal panel, the one in front; without one `at` keeps its value.
  auto findModal = [&s](std::size_t& at) {
    bool any = false;
    for (std::size_t i = 0; i < s.items.size(); ++i)
      if (s.items[i].kind == UiKind::Panel && s.items[i].modal) at = i, any = true;
    return any;
  };
  std::size_t lastModal = 0;
  bool anyModal = findModal(lastModal);
  if (anyModal) {
    // The joystick lies over the canvases, but not over a modal panel: under the pause panel it
    // would take the presses meant for the panel's buttons that it overlaps.
    std::stable_partition(s.items.begin() + std::ptrdiff_t(lastModal), s.items.end(),
                          [](const UiItem& i) { return i.kind == UiKind::Joystick; });
    // The move shifts the panel. In control, modal, text, joystick the panel goes from 1 to 2, and
    // with the old index the joystick, now at 1, would not count as blocked.
    findModal(lastModal);
  }
  for (std::size_t i = 0; i < s.items.size(); ++i) {
    UiItem& item = s.items[i];
    if (item.kind == UiKind::Panel) continue;
    item.blocked = anyModal && i < lastModal;
    // Only a later item can hide this one, and a single opaque panel has to hold its whole box;
    // two that cover it between them do not count.
    for (std::size_t j = i + 1; j < s.items.size() && !item.covered; ++j)
      item.covered = s.items[j].kind == UiKind::Panel && s.items[j].opaque && item.box.within(s.items[j].box);
  }
}

// Entries in brackets are controls and go in bare, others in quotes: [Play], "Score 5".
void quoteInto(std::string& out, const std::string& entry) {
  if (!out.empty()) out += ", ";
  if (!entry.empty() && entry.front() == '[') out += entry;
  else out += "\"" + entry + "\"";
}

}  // namespace

UiBox bannerBox(float width, float height) {
  // Centred along the top edge: a width of 1000 gives a box from 200 to 800.
  return {width * 0.2f, 0, width * 0.6f, 50.0f * UiRect::scaleFor(width, height)};
}

// Counts code points, so an accented letter stored in two bytes is as wide as a plain one.
float textWidth(const std::string& text, float px) { return float(utf8::length(text)) * px * kGlyphWidth; }

std::string controlLabel(const SceneObject& control) {
  // The screen only satisfies the builder; nothing is laid out. Sharing label() keeps this name
  // the same as the one in the running game's layout.
  UiScreen unused;
  Builder b(unused, [](const SceneObject& o) { return o.activeInHierarchy(); }, true);
  return b.label(control);
}

const UiItem* UiScreen::hit(float x, float y) const {
  // From the back of the list, so the item in front is met first. A see-through panel lets the
  // press go on to what lies behind it.
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    const UiItem& item = *it;
    if (item.kind == UiKind::Panel) {
      if (item.modal) return nullptr;  // it takes the press, wherever it lands
      if (item.opaque && item.box.contains(x, y)) return nullptr;
      continue;
    }
    // Whether the control can be pressed is not asked: one that cannot still takes the hit, and
    // nothing behind it does.
    if ((item.kind == UiKind::Control || item.kind == UiKind::Joystick) && !item.covered && item.box.contains(x, y))
      return &item;
  }
  return nullptr;
}

// Any overlap is enough, so an item partly past the edge still counts.
bool UiScreen::onScreen(const UiItem& item) const { return item.box.overlaps({0, 0, width, height}); }

bool UiScreen::seen(const UiItem& item) const {
  return (item.kind == UiKind::Text || item.kind == UiKind::Control) && !item.covered && onScreen(item);
}

bool UiScreen::tappable(const UiItem& item) const {
  if (item.kind != UiKind::Control || !seen(item) || !item.pressable) return false;
  const float cx = item.box.centreX(), cy = item.box.centreY();
  if (cx < 0 || cy < 0 || cx >= width || cy >= height) return false;
  // Compares addresses, so `item` must be an element of this screen's `items`; a copy never
  // matches. A control with another control or the joystick over its centre fails here.
  return hit(cx, cy) == &item;
}

std::vector<std::string> UiScreen::entries() const {
  std::vector<std::string> out;
  for (const auto& item : items)
    if (seen(item)) out.push_back(item.kind == UiKind::Control ? "[" + item.text + "]" : item.text);
  return out;
}

std::string UiScreen::tappableLabels() const {
  std::string out;
  for (const auto& item : items)
    if (tappable(item)) quoteInto(out, "[" + item.text + "]");
  return out.empty() ? "nothing" : out;
}

std::string UiScreen::describe() const {
  std::string out;
  for (const auto& e : entries()) quoteInto(out, e);
  return out.empty() ? "nothing" : out;
}

UiScreen layoutScreen(Runtime& rt, float width, float height) {
  UiScreen s;
  s.width = width;
  s.height = height;
  s.scale = UiRect::scaleFor(width, height);
  // The order of the calls below is the order of depth: canvases, joystick, loading screen,
  // banner, full-screen ad.
  Builder b(s, [](const SceneObject& o) { return o.activeInHierarchy(); }, true);
  for (Canvas* canvas : rt.componentsOf<Canvas>())
    if (canvas->enabled()) b.canvas(canvas->object());
  // The last joystick switched on is the one the thumb drives. A pad without a place of its own is the
  // look pad while the scene has a placed one, hidden too (a story hides the joystick until it hands
  // over): put under the thumb instead, it would be a joystick that walks nobody.
  bool placedPad = false;
  for (Touchpad* t : rt.componentsOf<Touchpad>(true))
    if (t->object().getComponent<UiRect>()) placedPad = true;
  const Touchpad* pad = nullptr;
  for (Touchpad* t : rt.componentsOf<Touchpad>())
    if (t->enabled() && (!placedPad || t->object().getComponent<UiRect>())) pad = t;
  if (pad) b.joystick(*pad);
  // With several such pads the last one switched on is kept, as with the joystick.
  for (Touchpad* t : rt.componentsOf<Touchpad>())
    if (t != pad && t->enabled() && !t->object().getComponent<UiRect>()) s.lookPad = t;
  for (SceneLoader* loader : rt.componentsOf<SceneLoader>())
    if (loader->isLoading()) {
      b.overlay({0, 0, width, height}, {0.04f, 0.05f, 0.08f, 1}, true, fmt::format("Loading {}...", loader->loadingScene()));
      break;
    }
  if (AdNetwork* ads = AdNetwork::of(rt)) {
    // The banner goes in before the full-screen ad, which therefore covers it.
    if (ads->bannerShown()) b.overlay(bannerBox(width, height), {0.98f, 0.98f, 0.98f, 0.92f}, false, "Advertisement");
    if (ads->fullScreenCount() > 0)
      b.overlay({0, 0, width, height}, {0.08f, 0.08f, 0.11f, 1}, true,
                ads->rewardedInFront() ? "Rewarded video: watch to the end for coins" : "Advertisement");
  }
  settle(s);
  return s;
}

UiScreen layoutScene(const Scene& scene, float width, float height, const std::function<bool(const SceneObject&)>& forceShown) {
  UiScreen s;
  s.width = width;
  s.height = height;
  s.scale = UiRect::scaleFor(width, height);
  // Only an object's own flag is read. Both find() and walk() stop at the first object not shown,
  // so a hidden parent still hides its children. `forceShown` may be empty; otherwise it can show
  // objects that are switched off.
  auto shown = [&forceShown](const SceneObject& o) { return o.activeSelf() || (forceShown && forceShown(o)); };
  Builder b(s, shown, false);
  // Canvases in hierarchy order; a nested one after the canvas it lies in.
  std::vector<const SceneObject*> canvases;
  const Touchpad* pad = nullptr;
  // A std::function rather than a plain lambda, because it calls itself by name.
  std::function<void(const SceneObject&)> find = [&](const SceneObject& o) {
    if (!shown(o)) return;
    if (auto c = o.getComponent<Canvas>(); c && c->enabled()) canvases.push_back(&o);
    // The last pad met in the hierarchy wins.
    if (auto t = o.getComponent<Touchpad>(); t && t->enabled()) pad = t.get();
    for (const SceneObject* ch : o.children()) find(*ch);
  };
  for (const SceneObject* r : scene.roots()) find(*r);
  for (const SceneObject* c : canvases) b.canvas(*c);
  // Added after all the canvases so that it lies over them, until settle() moves it behind a modal
  // panel.
  if (pad) b.joystick(*pad);
  settle(s);
  return s;
}

}  // namespace eng
