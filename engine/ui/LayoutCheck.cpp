#include "engine/ui/LayoutCheck.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiLayout.h"

namespace eng {

namespace {

struct Aspect {
  const char* name;
  float width, height;
};
constexpr Aspect kAspects[] = {{"16:9", 1280, 720}, {"19.5:9", 2340, 1080}, {"4:3", 1024, 768}};

std::string quoted(const UiItem& i) { return fmt::format("\"{}\"", i.object->path()); }

// One finding, and the screens and panel states it was seen on.
struct Finding {
  std::vector<std::string> aspects;
  std::string when;  // "" as the scene starts, else the panel shown
};

class Collector {
 public:
  void add(const std::string& what, const Aspect& a, const std::string& when) {
    auto [it, fresh] = found_.try_emplace(what);
    if (fresh) {
      order_.push_back(what);
      it->second.when = when;
    }
    const std::string name = fmt::format("{} {:g}x{:g}", a.name, a.width, a.height);
    if (std::find(it->second.aspects.begin(), it->second.aspects.end(), name) == it->second.aspects.end())
      it->second.aspects.push_back(name);
  }
  std::vector<std::string> lines(const std::string& file) const {
    std::vector<std::string> out;
    for (const auto& what : order_) {
      const Finding& f = found_.at(what);
      std::string on;
      for (const auto& a : f.aspects) on += (on.empty() ? "" : ", ") + a;
      out.push_back(fmt::format("{}: {} (on {}{})", file, what, on, f.when.empty() ? "" : "; when \"" + f.when + "\" is shown"));
    }
    return out;
  }

 private:
  std::map<std::string, Finding> found_;
  std::vector<std::string> order_;
};

bool fits(const UiItem& i) {
  if (i.kind == UiKind::Control) return textWidth(i.text, i.fontPx) <= i.box.w + 0.5f && i.fontPx <= i.box.h + 0.5f;
  const float lineH = i.fontPx * 1.2f;
  if (float(i.lines.size()) * lineH > i.box.h + 0.5f) return false;
  return std::all_of(i.lines.begin(), i.lines.end(), [&](const std::string& l) { return textWidth(l, i.fontPx) <= i.box.w + 0.5f; });
}

bool within(const SceneObject& o, const SceneObject& top) { return &o == &top || o.isDescendantOf(top); }

// A look at the interface: as the scene starts (`panel` null), or with a panel that starts hidden
// shown over the rest, leaving out what a script may hide at that moment (`switched`).
struct Look {
  const SceneObject* panel = nullptr;
  std::vector<const SceneObject*> switched;
  bool leftOut(const SceneObject& o) const {
    return std::any_of(switched.begin(), switched.end(), [&o](const SceneObject* s) { return within(o, *s); });
  }
};

void inspect(const UiScreen& s, const Aspect& a, const Look& look, Collector& out) {
  const SceneObject* panel = look.panel;
  const UiBox screen{0, 0, s.width, s.height};
  const std::string when = panel ? panel->path() : "";
  std::vector<const UiItem*> live;
  std::vector<const UiItem*> around;  // the rest of the screen under a shown panel: matched with its controls only
  for (const UiItem& i : s.items) {
    if (!i.object || (i.kind != UiKind::Control && i.kind != UiKind::Text)) continue;
    if (i.covered) continue;
    if (panel && !within(*i.object, *panel)) {
      if (i.kind == UiKind::Control && i.pressable && !i.blocked && !look.leftOut(*i.object)) around.push_back(&i);
      continue;
    }
    const char* what = i.kind == UiKind::Control ? "control" : "text";
    if (!i.placed) {
      out.add(fmt::format("{} {} has no UiRect and is stacked in the fallback column", what, quoted(i)), a, when);
      continue;
    }
    if (!i.box.within(screen)) {
      out.add(fmt::format("{} {} lies off screen", what, quoted(i)), a, when);
    } else if (i.kind == UiKind::Control) {
      const float m = kSafeMargin * s.scale;
      if (!i.box.within({m, m, s.width - 2 * m, s.height - 2 * m}))
        out.add(fmt::format("control {} lies within {:g} px of the screen's edge, where a phone's rounded corners and notch may cut it",
                            quoted(i), kSafeMargin),
                a, when);
    }
    if (i.box.overlaps(bannerBox(s.width, s.height)))
      out.add(fmt::format("{} {} lies where the ad banner shows (the middle of the top edge)", what, quoted(i)), a, when);
    if (!fits(i))
      out.add(fmt::format("{} {} does not fit its box: \"{}\"", i.kind == UiKind::Control ? "the label of control" : "text",
                          quoted(i), i.text),
              a, when);
    if (i.kind != UiKind::Control || !i.pressable) continue;
    const float w = i.box.w / s.scale, h = i.box.h / s.scale;
    if (std::min(w, h) + 0.5f < kThumb)
      out.add(fmt::format("control {} is {:g}x{:g}, smaller than a thumb ({:g} across)", quoted(i), std::round(w),
                          std::round(h), kThumb),
              a, when);
    if (!i.blocked) live.push_back(&i);
  }
  for (std::size_t x = 0; x < live.size(); ++x)
    for (std::size_t y = x + 1; y < live.size(); ++y)
      if (live[x]->box.overlaps(live[y]->box))
        out.add(fmt::format("controls {} and {} overlap", quoted(*live[x]), quoted(*live[y])), a, when);
  for (const UiItem* p : live)
    for (const UiItem* o : around)
      if (p->box.overlaps(o->box)) out.add(fmt::format("controls {} and {} overlap", quoted(*o), quoted(*p)), a, when);
}

// Every object path named anywhere in a component's fields (references, bindings, marker lists).
void namedObjects(const Scene& scene, const nlohmann::json& j, std::vector<const SceneObject*>& out) {
  if (j.is_string()) {
    const std::string& path = j.get_ref<const std::string&>();
    if (!path.empty())
      if (const SceneObject* o = scene.find(path)) out.push_back(o);
  } else if (j.is_structured()) {
    for (const auto& v : j) namedObjects(scene, v, out);
  }
}

void allComponents(const SceneObject& o, std::vector<const Component*>& out) {
  for (const Component* c : o.components()) out.push_back(c);
  for (const SceneObject* c : o.children()) allComponents(*c, out);
}

// What a script may hide when it shows `panel`: every other object named by a component that names
// the panel or something in it. Scripts switch the HUD through their references (boarding shows the
// helicopter's controls and hides the foot ones), so what no such component names stays on screen.
std::vector<const SceneObject*> switchedWith(const SceneObject& panel,
                                             const std::vector<std::pair<const Component*, std::vector<const SceneObject*>>>& named) {
  std::vector<const SceneObject*> out;
  for (const auto& [component, objects] : named) {
    if (std::none_of(objects.begin(), objects.end(), [&panel](const SceneObject* o) { return within(*o, panel); })) continue;
    for (const SceneObject* o : objects)
      if (!within(*o, panel) && !within(panel, *o)) out.push_back(o);
  }
  return out;
}

// Objects that start hidden in or as a canvas: each is a state of the interface to check.
void hiddenPanels(const SceneObject& o, bool inCanvas, std::vector<const SceneObject*>& out) {
  const bool canvas = inCanvas || o.getComponent<Canvas>();
  if (canvas && !o.activeSelf()) out.push_back(&o);
  for (const SceneObject* c : o.children()) hiddenPanels(*c, canvas, out);
}

}  // namespace

std::vector<std::string> layoutFindings(const std::string& file, const Scene& scene) {
  Collector out;
  for (const Aspect& a : kAspects) inspect(layoutScene(scene, a.width, a.height), a, Look{}, out);
  std::vector<const SceneObject*> hidden;
  for (const SceneObject* r : scene.roots()) hiddenPanels(*r, false, hidden);
  std::vector<const Component*> components;
  for (const SceneObject* r : scene.roots()) allComponents(*r, components);
  std::map<const Component*, std::vector<const SceneObject*>> direct;
  for (const Component* c : components)
    for (const FieldInfo* f : c->classInfo().allFields()) namedObjects(scene, f->write(*c), direct[c]);
  // A control reaches what it names and, one step on, what the components there name: a button
  // bound to a switch object shows or hides that switch's target.
  std::vector<std::pair<const Component*, std::vector<const SceneObject*>>> named;
  for (const auto& [c, objects] : direct) {
    if (objects.empty()) continue;
    std::vector<const SceneObject*> reach = objects;
    for (const SceneObject* o : objects)
      for (const Component* next : o->components())
        if (auto it = direct.find(next); next != c && it != direct.end())
          reach.insert(reach.end(), it->second.begin(), it->second.end());
    named.emplace_back(c, std::move(reach));
  }
  for (const SceneObject* h : hidden) {
    std::set<const SceneObject*> shown;
    for (const SceneObject* p = h; p; p = p->parent()) shown.insert(p);
    const auto force = [&shown](const SceneObject& o) { return shown.count(&o) > 0; };
    const Look look{h, switchedWith(*h, named)};
    for (const Aspect& a : kAspects) inspect(layoutScene(scene, a.width, a.height, force), a, look, out);
  }
  return out.lines(file);
}

std::vector<std::string> layoutCheck(Runtime& runtime) {
  std::vector<std::string> findings;
  runtime.scenes().check([&](const std::string& file, Scene& scene) {
    for (auto& f : layoutFindings(file, scene)) findings.push_back(std::move(f));
  });
  return findings;
}

}  // namespace eng
