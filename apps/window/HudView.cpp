#include "apps/window/HudView.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <fmt/format.h>

#include "apps/window/SdlInput.h"
#include "engine/ads/AdNetwork.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/effects/ScreenEffects.h"
#include "engine/input/Touchpad.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Image.h"
#include "engine/ui/MarkerHud.h"
#include "engine/ui/SceneLoader.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"

namespace citygame {

namespace {

ImU32 colour(eng::Color c, float alpha = 1.0f) {
  return IM_COL32(int(std::clamp(c.r, 0.0f, 1.0f) * 255), int(std::clamp(c.g, 0.0f, 1.0f) * 255),
                  int(std::clamp(c.b, 0.0f, 1.0f) * 255), int(std::clamp(c.a * alpha, 0.0f, 1.0f) * 255));
}

// The label a control shows: the text of a Text below it, else its object's name.
std::string labelOf(const eng::SceneObject& o) {
  if (auto t = o.getComponentInChildren<eng::Text>()) return t->getText();
  return o.name();
}

bool nameHas(const std::string& name, const char* word) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return lower.find(word) != std::string::npos;
}

// One canvas's elements: placed ones where their UiRect says, the rest stacked down the left side.
struct Layout {
  float width, height, scale;
  float nextY;
  ImVec2 place(const eng::SceneObject& o, ImVec2 fallbackSize, ImVec2& size) {
    if (auto r = o.getComponent<eng::UiRect>()) {
      const auto box = r->place(width, height);
      size = {box.w, box.h};
      return {box.x, box.y};
    }
    size = fallbackSize;
    const ImVec2 at{12.0f * scale, nextY};
    nextY += fallbackSize.y + 8.0f * scale;
    return at;
  }
};

}  // namespace

void HudView::canvases(eng::Runtime& rt, float width, float height, bool interactive) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const float scale = std::min(width / eng::UiRect::kReferenceWidth, height / eng::UiRect::kReferenceHeight);
  texts_.clear();
  int id = 0;
  for (eng::Canvas* canvas : rt.componentsOf<eng::Canvas>()) {
    if (!canvas->shown()) continue;
    Layout layout{width, height, scale, 12.0f * scale};
    // Depth first, in hierarchy order; a nested canvas draws its own part.
    std::vector<const eng::SceneObject*> stack{&canvas->object()};
    while (!stack.empty()) {
      const eng::SceneObject* o = stack.back();
      stack.pop_back();
      if (!o->activeInHierarchy()) continue;
      if (o != &canvas->object() && o->getComponent<eng::Canvas>()) continue;
      // A panel's colour: a screen fade covers the whole screen unless a UiRect places it.
      if (auto image = o->getComponent<eng::Image>(); image && image->enabled() && image->color.a > 0.0f) {
        if (auto r = o->getComponent<eng::UiRect>()) {
          const auto box = r->place(width, height);
          draw->AddRectFilled({box.x, box.y}, {box.x + box.w, box.y + box.h}, colour(image->color));
        } else {
          draw->AddRectFilled({0, 0}, {width, height}, colour(image->color));
        }
      }
      bool isControl = false;
      if (auto control = o->getComponent<eng::UiControl>(); control && control->enabled()) {
        isControl = true;
        const std::string label = labelOf(*o);
        ImVec2 size;
        const ImVec2 at = layout.place(*o, {std::max(160.0f, 11.0f * float(label.size()) + 40.0f) * scale, 64.0f * scale}, size);
        ImGui::SetCursorScreenPos(at);
        ImGui::PushID(++id);
        ImGui::BeginDisabled(!interactive || !control->canPress());
        if (auto toggle = o->getComponent<eng::Toggle>()) {
          bool on = toggle->getIsOn();
          if (ImGui::Checkbox(label.c_str(), &on)) control->press();
        } else if (ImGui::Button(label.c_str(), size)) {
          control->press();
        }
        ImGui::EndDisabled();
        ImGui::PopID();
        texts_ += label + "\n";
      }
      if (!isControl) {
        std::string text;
        eng::Color c{1, 1, 1, 1};
        if (auto t = o->getComponent<eng::Text>(); t && t->enabled()) {
          text = t->getText();
          c = t->color;
        } else if (auto l = o->getComponent<eng::TextMeshLabel>(); l && l->enabled()) {
          text = l->visibleText();  // the dialogue panel reveals letter by letter
        }
        if (!text.empty()) {
          ImVec2 size;
          ImFont* font = ImGui::GetFont();
          const float px = o->getComponent<eng::UiRect>() ? o->getComponent<eng::UiRect>()->size.y * scale * 0.7f
                                                          : 26.0f * scale;
          const ImVec2 textSize = font->CalcTextSizeA(px, FLT_MAX, 0.0f, text.c_str());
          const ImVec2 at = layout.place(*o, {textSize.x, textSize.y}, size);
          // A dark shadow keeps light text readable on a bright sky.
          draw->AddText(font, px, ImVec2(at.x + 2, at.y + 2), IM_COL32(0, 0, 0, int(160 * std::clamp(c.a, 0.0f, 1.0f))),
                        text.c_str());
          draw->AddText(font, px, at, colour(c), text.c_str());
          texts_ += text + "\n";
        }
      }
      // Children of a control are its label: drawn with it.
      if (isControl) continue;
      const auto& children = o->children();
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
  }
}

void HudView::markers(eng::Runtime& rt, const WorldView& world, float width, float height) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const float margin = 36.0f;
  const ImU32 gold = IM_COL32(255, 200, 40, 230);
  for (eng::MarkerHud* hud : rt.componentsOf<eng::MarkerHud>()) {
    for (int i = 0; i < hud->count(); ++i) {
      if (!hud->isDrawn(i)) continue;
      const eng::SceneObject* target = hud->target(i);
      float x, y;
      bool inFront;
      if (!world.project(target->position(), x, y, inFront)) continue;
      // The goal by name (a marker's one child names what it leads to) and how far it is.
      const std::string& goal = target->children().empty() ? target->name() : target->children().front()->name();
      const float metres = glm::distance(world.eye(), target->position());
      const std::string label = metres >= 1000.0f ? fmt::format("{}  {:.1f} km", goal, metres / 1000.0f)
                                                  : fmt::format("{}  {:.0f} m", goal, metres);
      const ImVec2 size = ImGui::CalcTextSize(label.c_str());
      const float cx = width * 0.5f, cy = height * 0.5f;
      float dx = x - cx, dy = y - cy;
      if (!inFront) dx = -dx, dy = -dy;
      const bool onScreen = inFront && x >= margin && x <= width - margin && y >= margin && y <= height - margin;
      ImVec2 at{x, y};
      if (onScreen) {
        draw->AddCircleFilled(at, 12, gold);
        draw->AddCircle(at, 12, IM_COL32(40, 30, 0, 230), 0, 2.0f);
      } else {
        // At the screen's edge, pointing toward the target.
        const float k = std::min((cx - margin) / std::max(1e-3f, std::abs(dx)), (cy - margin) / std::max(1e-3f, std::abs(dy)));
        at = {cx + dx * k, cy + dy * k};
        const float len = std::sqrt(dx * dx + dy * dy);
        const ImVec2 d{dx / std::max(len, 1e-3f), dy / std::max(len, 1e-3f)};
        const ImVec2 n{-d.y, d.x};
        draw->AddTriangleFilled({at.x + d.x * 18, at.y + d.y * 18}, {at.x + n.x * 12, at.y + n.y * 12},
                                {at.x - n.x * 12, at.y - n.y * 12}, gold);
      }
      // The label beside the mark, kept inside the screen.
      const float lx = std::clamp(at.x - size.x * 0.5f, 4.0f, width - size.x - 4.0f);
      const float ly = std::clamp(at.y + 16.0f, 4.0f, height - size.y - 4.0f);
      draw->AddRectFilled({lx - 4, ly - 2}, {lx + size.x + 4, ly + size.y + 2}, IM_COL32(0, 0, 0, 150), 4.0f);
      draw->AddText({lx, ly}, IM_COL32(255, 255, 255, 255), label.c_str());
      texts_ += label + "\n";
    }
  }
}

void HudView::loading(eng::Runtime& rt, float width, float height) {
  for (eng::SceneLoader* loader : rt.componentsOf<eng::SceneLoader>()) {
    if (!loader->isLoading()) continue;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled({0, 0}, {width, height}, IM_COL32(10, 12, 20, 255));
    const float w = width * 0.6f, x = width * 0.2f, y = height * 0.7f;
    draw->AddRect({x, y}, {x + w, y + 24}, IM_COL32(255, 255, 255, 200), 4.0f, 0, 2.0f);
    draw->AddRectFilled({x + 3, y + 3}, {x + 3 + (w - 6) * std::clamp(loader->progress(), 0.0f, 1.0f), y + 21},
                        IM_COL32(90, 180, 255, 255), 3.0f);
    const std::string text = fmt::format("Loading {}...", loader->loadingScene());
    draw->AddText({x, y - 28}, IM_COL32(255, 255, 255, 255), text.c_str());
    texts_ += text + "\n";
    return;
  }
}

void HudView::ads(eng::Runtime& rt, float width, float height, bool interactive) {
  eng::AdNetwork* ads = eng::AdNetwork::of(rt);
  if (!ads) return;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  if (ads->bannerShown()) {
    draw->AddRectFilled({width * 0.2f, 0}, {width * 0.8f, 50}, IM_COL32(250, 250, 250, 235));
    draw->AddText({width * 0.2f + 12, 16}, IM_COL32(30, 30, 30, 255), "Advertisement");
  }
  if (ads->fullScreenCount() == 0) return;
  const bool rewarded = ads->rewardedInFront();
  draw->AddRectFilled({0, 0}, {width, height}, IM_COL32(20, 20, 28, 250));
  const char* title = rewarded ? "Rewarded video: watch to the end for coins" : "Advertisement";
  draw->AddText({width * 0.5f - ImGui::CalcTextSize(title).x * 0.5f, height * 0.35f}, IM_COL32(255, 255, 255, 255), title);
  texts_ += std::string(title) + "\n";
  if (!interactive) return;
  ImGui::SetCursorScreenPos({width - 140, 20});
  if (ImGui::Button("Close", {120, 48})) ads->closeAd();
  if (rewarded) {
    ImGui::SetCursorScreenPos({width * 0.5f - 130, height * 0.55f});
    if (ImGui::Button("Watch to the end", {260, 64})) ads->watchToEnd();
  }
}

void HudView::joystick(eng::Runtime& rt, SdlInput* input, float width, float height) {
  if (!input) return;
  eng::Touchpad* pad = nullptr;
  for (eng::Touchpad* t : rt.componentsOf<eng::Touchpad>())
    if (t->enabled()) pad = t;
  if (!pad) {
    input->clearJoystick();
    return;
  }
  const float radius = std::min(width, height) * 0.12f;
  const ImVec2 centre{radius * 1.4f, height - radius * 1.4f};
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddCircleFilled(centre, radius, IM_COL32(255, 255, 255, 50));
  const ImGuiIO& io = ImGui::GetIO();
  const ImVec2 m = io.MousePos;
  const float dx = m.x - centre.x, dy = m.y - centre.y;
  const bool inside = dx * dx + dy * dy <= radius * radius;
  if (ImGui::IsMouseClicked(0) && inside) joystickHeld_ = true;
  if (!io.MouseDown[0]) joystickHeld_ = false;
  float x = 0, y = 0;
  if (joystickHeld_) {
    x = std::clamp(dx / radius, -1.0f, 1.0f);
    y = std::clamp(-dy / radius, -1.0f, 1.0f);
  }
  draw->AddCircleFilled({centre.x + x * radius, centre.y - y * radius}, radius * 0.4f, IM_COL32(255, 255, 255, 120));
  input->setJoystick(pad->horizontalAxisName, pad->verticalAxisName, x, y);
}

void HudView::build(eng::Runtime& rt, const WorldView& world, const ViewStats& stats, const FrameTimes& times,
                    SdlInput* input, int width, int height, const HudOptions& options) {
  const float w = float(width), h = float(height);
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize({w, h});
  ImGui::SetNextWindowBgAlpha(0.0f);
  ImGui::Begin("hud", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // Screen effects first, under the interface.
  for (eng::Vignette* v : rt.componentsOf<eng::Vignette>())
    if (v->applied()) {
      const ImU32 edge = IM_COL32(0, 0, 0, int(std::clamp(v->intensity(), 0.0f, 1.0f) * 200));
      draw->AddRectFilledMultiColor({0, 0}, {w, h * 0.25f}, edge, edge, 0, 0);
      draw->AddRectFilledMultiColor({0, h * 0.75f}, {w, h}, 0, 0, edge, edge);
    }
  for (eng::VintageFilter* f : rt.componentsOf<eng::VintageFilter>())
    if (f->applied()) draw->AddRectFilled({0, 0}, {w, h}, colour(f->tint(), 0.18f));
  markers(rt, world, w, h);
  canvases(rt, w, h, options.interactive);
  joystick(rt, options.interactive ? input : nullptr, w, h);
  loading(rt, w, h);
  ads(rt, w, h, options.interactive);
  if (options.overlay) {
    const std::string text =
        fmt::format("{:.2f} ms frame  {:.2f} ms game  {:.2f} ms draw  target {}\n{} drawn  {} culled  {} lights  shadows {}  {} lines\nscene {}",
                    times.frameMs, times.runtimeMs, times.drawMs, times.targetFps > 0 ? fmt::format("{} fps", times.targetFps) : std::string("none"), stats.drawn, stats.culled,
                    stats.lights, stats.shadows ? "on" : "off", stats.renderHeight, rt.activeScene() ? rt.activeScene()->name() : "-");
    const ImVec2 size = ImGui::CalcTextSize(text.c_str());
    draw->AddRectFilled({w - size.x - 20, h - size.y - 20}, {w - 4, h - 4}, IM_COL32(0, 0, 0, 170), 4.0f);
    draw->AddText({w - size.x - 12, h - size.y - 12}, IM_COL32(180, 255, 180, 255), text.c_str());
  }
  ImGui::End();
}

bool HudView::pressPause(eng::Runtime& rt) {
  for (eng::Button* b : rt.componentsOf<eng::Button>())
    if (b->canPress() && nameHas(b->object().name(), "pause")) return b->press();
  for (eng::Button* b : rt.componentsOf<eng::Button>())
    if (b->canPress() && nameHas(b->object().name(), "menu")) return b->press();
  return false;
}

}  // namespace citygame
