/*
 * Draws a debug panel with ImGui over the running game and lets its user read and change live
 * components. Each frame build() shows the current notice, then, while the panel is open, outlines
 * the selection, drops an edit whose component is gone, and fills the tree, the details and the
 * trace. A click in tree() sets selected_, which details() reads on the next frame, and a value
 * typed there goes through edit(), which puts the old one back when a check refuses it. build()
 * also records the panel's rectangle and the selection's path, which takes() and reselect() rely
 * on between frames.
 */
#include "apps/window/Inspector.h"

#include <imgui.h>

#include <algorithm>
#include <fmt/format.h>

#include "apps/window/WorldView.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/runner/LiveContext.h"

namespace citygame {

namespace {

constexpr std::size_t kTraceLines = 40;
// Caps the objects outline() visits, so selecting the root of a large scene keeps a bounded cost
// per frame.
constexpr std::size_t kOutlinedObjects = 256;
constexpr double kNoticeSeconds = 3.0;

// Longer JSON is cut to `max` bytes plus the dots, so by default a row shows at most 163.
std::string shortText(const nlohmann::json& j, std::size_t max = 160) {
  std::string s = j.dump();
  return s.size() > max ? s.substr(0, max) + "..." : s;
}

bool matches(const eng::SceneObject& o, const std::string& filter) {
  if (filter.empty()) return true;
  auto lower = [](std::string s) {
    // tolower is defined only for unsigned char values and EOF, hence the unsigned parameter for
    // names with bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
  };
  return lower(o.name()).find(lower(filter)) != std::string::npos;
}

}  // namespace

std::string Inspector::edit(eng::Runtime& rt, eng::Component& c, const std::string& field, const std::string& text) {
  const eng::ClassInfo& info = c.classInfo();
  const eng::FieldInfo* f = info.findField(field);
  if (!f) return fmt::format("{} has no field \"{}\"", info.name, field);
  if (f->privateState) return "private state of the script; scene data cannot set it";
  // With exceptions turned off, bad JSON comes back as a discarded value, so a string has to be
  // typed with its quotes: "red" parses, red does not.
  const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return "not a JSON value: " + text;
  // Taken before the read, which writes straight into the live component and may fail halfway.
  const nlohmann::json before = f->write(c);
  eng::LiveContext ctx(rt);
  std::string why;
  try {
    f->read(c, value, ctx);
    why = ctx.finish();
    if (why.empty()) {
      // The class checks look at the component with the new value already in it, from the most
      // derived class down to its bases, and only the first problem is reported.
      std::vector<std::string> problems;
      for (const eng::ClassInfo* i = &info; i; i = i->base)
        if (i->check) i->check(c, problems);
      if (!problems.empty()) why = problems.front();
    }
  } catch (const std::exception& e) {
    why = e.what();
  }
  if (!why.empty()) {
    // What scene data could not hold, the running game does not get either.
    eng::LiveContext restore(rt);
    // The old value goes in through the same reader, with a context of its own.
    f->read(c, before, restore);
    restore.finish();
  }
  return why;
}

// Tests against the rectangle the last build() stored, left and top edges inside, right and bottom
// outside. Mouse motion falls to the default, so the game sees it even over the panel.
bool Inspector::takes(const SDL_Event& e) const {
  if (!open_) return false;
  auto over = [this](float x, float y) { return x >= x_ && y >= y_ && x < x_ + w_ && y < y_ + h_; };
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT: return ImGui::GetIO().WantTextInput;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return over(float(e.button.x), float(e.button.y));
    case SDL_MOUSEWHEEL: return over(ImGui::GetIO().MousePos.x, ImGui::GetIO().MousePos.y);
    default: return false;
  }
}

void Inspector::reselect(eng::Runtime& rt) {
  // The component may not have outlived the reload, so the raw pointer is dropped without being
  // read.
  editing_ = nullptr;
  if (!selected_.get() && !selectedPath_.empty()) selected_ = rt.findPath(selectedPath_);
}

void Inspector::notice(std::string text, bool error) {
  notice_ = std::move(text);
  noticeError_ = error;
  noticeAt_ = std::chrono::steady_clock::now();
}

void Inspector::tree(eng::SceneObject& o, const std::string& filter) {
  const bool selected = selected_.get() == &o;
  if (!filter.empty()) {
    // Filtered, the tree is a flat list of the objects whose name matches, by path.
    if (matches(o, filter) && ImGui::Selectable(fmt::format("{}##{}", o.path(), fmt::ptr(&o)).c_str(), selected))
      selected_ = &o;
    // Children are searched even when their parent does not match, so a deep hit still shows.
    for (eng::SceneObject* child : o.children()) tree(*child, filter);
    return;
  }
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
  if (o.children().empty()) flags |= ImGuiTreeNodeFlags_Leaf;
  if (selected) flags |= ImGuiTreeNodeFlags_Selected;
  if (!o.activeInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
  const bool expanded = ImGui::TreeNodeEx(fmt::ptr(&o), flags, "%s", o.name().c_str());
  if (!o.activeInHierarchy()) ImGui::PopStyleColor();
  // A click on the arrow only opens or closes the node; one on the name selects the object.
  if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected_ = &o;
  if (!expanded) return;
  for (eng::SceneObject* child : o.children()) tree(*child, filter);
  ImGui::TreePop();
}

void Inspector::details(eng::Runtime& rt, eng::SceneObject& o) {
  ImGui::TextWrapped("%s", o.path().c_str());
  const eng::Vec3 p = o.position();
  ImGui::Text("tag \"%s\"  %s  at %.2f %.2f %.2f", o.tag().c_str(), o.activeInHierarchy() ? "active" : "inactive", p.x,
              p.y, p.z);
  int n = 0;
  for (eng::Component* c : o.components()) {
    // Numbered ids let two components of the same class keep separate headers and edit boxes.
    ImGui::PushID(n++);
    const eng::ClassInfo& top = c->classInfo();
    if (ImGui::CollapsingHeader(fmt::format("{}{}", top.name, c->enabled() ? "" : " (off)").c_str(),
                                ImGuiTreeNodeFlags_DefaultOpen)) {
      for (const eng::ClassInfo* info = &top; info; info = info->base)
        for (const eng::FieldInfo& f : info->fields) {
          const std::string value = shortText(f.write(*c));
          if (f.privateState) {
            ImGui::TextDisabled("%s = %s  (own state)", f.name.c_str(), value.c_str());
            continue;
          }
          const bool mine = editing_ == c && editField_ == f.name;
          if (!mine) {
            if (ImGui::SmallButton(fmt::format("{}##{}", f.name, f.name).c_str())) {
              editing_ = c;
              editField_ = f.name;
              editError_.clear();
              // The box starts from the unshortened dump, not the row's text, since what it holds
              // is parsed as the new value.
              const std::string full = f.write(*c).dump();
              std::snprintf(editText_, sizeof editText_, "%s", full.c_str());
            }
            ImGui::SameLine();
            ImGui::TextUnformatted(value.c_str());
            continue;
          }
          ImGui::SetNextItemWidth(-1);
          if (ImGui::InputText(fmt::format("##edit{}", f.name).c_str(), editText_, sizeof editText_,
                               ImGuiInputTextFlags_EnterReturnsTrue)) {
            editError_ = edit(rt, *c, f.name, editText_);
            // A refused value leaves the box open with its text, so it can be corrected under the
            // error.
            if (editError_.empty()) editing_ = nullptr;
          }
          if (!editError_.empty()) ImGui::TextColored({1.0f, 0.4f, 0.4f, 1.0f}, "%s", editError_.c_str());
        }
      std::string pending;
      for (const eng::ClassInfo* info = &top; info; info = info->base)
        for (const eng::OpInfo& op : info->ops)
          if (rt.isInvoking(*c, op.name)) pending += (pending.empty() ? "" : ", ") + op.name;
      if (!pending.empty()) ImGui::TextColored({1.0f, 0.85f, 0.4f, 1.0f}, "delayed calls pending: %s", pending.c_str());
    }
    ImGui::PopID();
  }
}

void Inspector::outline(const WorldView& world, eng::SceneObject& o) {
  // The projected corners of the object's unit box and its descendants', as one screen rectangle.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  std::size_t seen = 0;
  std::vector<eng::SceneObject*> todo{&o};
  while (!todo.empty() && seen < kOutlinedObjects) {
    eng::SceneObject* at = todo.back();
    todo.pop_back();
    ++seen;
    const eng::Mat4 m = at->localToWorld();
    for (int i = 0; i < 8; ++i) {
      // The bits of i pick the signs of x, y and z: i = 5 gives (0.5, -0.5, 0.5).
      const eng::Vec3 corner((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
      float x = 0, y = 0;
      bool inFront = false;
      // Corners behind the camera are left out; if none is in front, the bounds keep their
      // inverted start and nothing is drawn.
      if (!world.project(eng::Vec3(m * glm::vec4(corner, 1.0f)), x, y, inFront) || !inFront) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    for (eng::SceneObject* child : at->children()) todo.push_back(child);
  }
  if (x0 > x1) return;  // behind the camera
  ImGui::GetForegroundDrawList()->AddRect({x0 - 2, y0 - 2}, {x1 + 2, y1 + 2}, IM_COL32(255, 220, 0, 255), 0, 0, 3.0f);
}

void Inspector::build(eng::Runtime& rt, const WorldView& world, int width, int height) {
  if (!notice_.empty()) {
    const double age = std::chrono::duration<double>(std::chrono::steady_clock::now() - noticeAt_).count();
    if (!noticeError_ && age > kNoticeSeconds) {
      notice_.clear();
    } else {
      const float w = float(width) * (noticeError_ ? 0.8f : 0.3f);
      ImGui::SetNextWindowPos({float(width) * 0.5f, 12}, ImGuiCond_Always, {0.5f, 0});
      ImGui::SetNextWindowSize({w, 0}, ImGuiCond_Always);
      ImGui::Begin("##notice", nullptr,
                   ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                       ImGuiWindowFlags_NoInputs);
      ImGui::PushStyleColor(ImGuiCol_Text, noticeError_ ? ImVec4{1.0f, 0.45f, 0.45f, 1.0f} : ImVec4{0.6f, 1.0f, 0.6f, 1.0f});
      ImGui::TextWrapped("%s", notice_.c_str());
      ImGui::PopStyleColor();
      ImGui::End();
    }
  }
  if (!open_) return;
  // Fetched once before the tree is drawn, so the edit check below and details() see the same
  // object even if a click changes selected_ meanwhile.
  eng::SceneObject* selected = selected_.get();
  if (selected) selectedPath_ = selected->path();
  if (selected && selected->activeInHierarchy()) outline(world, *selected);
  // std::find compares addresses only, so this check does not dereference editing_ when its
  // component has been destroyed.
  if (editing_ && (!selected || std::find(selected->components().begin(), selected->components().end(), editing_) ==
                                    selected->components().end()))
    editing_ = nullptr;  // the selection moved on or the component went away

  ImGui::SetNextWindowPos({10, 10}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize({float(width) * 0.42f, float(height) * 0.9f}, ImGuiCond_FirstUseEver);
  if (!ImGui::Begin("Inspector (F2)", &open_)) {
    // Collapsed, the panel takes no pointer events: an empty rectangle contains no point. End() is
    // due even when Begin() returns false.
    w_ = h_ = 0;
    ImGui::End();
    return;
  }
  x_ = ImGui::GetWindowPos().x, y_ = ImGui::GetWindowPos().y;
  w_ = ImGui::GetWindowSize().x, h_ = ImGui::GetWindowSize().y;
  ImGui::SetNextItemWidth(-1);
  ImGui::InputTextWithHint("##filter", "filter by name", filter_, sizeof filter_);
  const std::string filter = filter_;
  ImGui::BeginChild("tree", {0, ImGui::GetContentRegionAvail().y * 0.4f}, true);
  std::vector<eng::Scene*> scenes = rt.loadedScenes();
  scenes.push_back(&rt.keptScene());
  for (eng::Scene* s : scenes) {
    if (s->roots().empty()) continue;
    if (ImGui::TreeNodeEx(s, ImGuiTreeNodeFlags_DefaultOpen, "%s", s->name().empty() ? "(kept)" : s->name().c_str())) {
      for (eng::SceneObject* root : s->roots()) tree(*root, filter);
      ImGui::TreePop();
    }
  }
  ImGui::EndChild();
  ImGui::BeginChild("details", {0, ImGui::GetContentRegionAvail().y * 0.6f}, true);
  if (selected) details(rt, *selected);
  else ImGui::TextDisabled("select an object");
  ImGui::EndChild();
  ImGui::TextUnformatted("last trace events");
  ImGui::BeginChild("trace", {0, 0}, true, ImGuiWindowFlags_HorizontalScrollbar);
  const auto& events = rt.trace().recorded();
  // Testing the size first keeps the unsigned subtraction from wrapping: 100 events start at 60,
  // 10 start at 0.
  for (std::size_t i = events.size() > kTraceLines ? events.size() - kTraceLines : 0; i < events.size(); ++i)
    ImGui::TextUnformatted(events[i].dump().c_str());
  ImGui::EndChild();
  ImGui::End();
}

}  // namespace citygame
