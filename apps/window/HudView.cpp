/*
 * Draws the game's interface over the 3D picture with Dear ImGui and turns mouse and finger events
 * into presses, joystick axes and camera drags. Once a frame build lays the screen out, then
 * paints effects, goal markers, interface items, the loading bar and ad buttons in that order,
 * each over the one before. Between frames pointer handles events through down, move and release.
 * The two halves meet in grips_, one entry for each pointer holding something: events open, move
 * and close grips, and holdGrips in build renews or drops them each frame. build needs an ImGui
 * frame already begun.
 */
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
#include "engine/input/Input.h"
#include "engine/input/Touchpad.h"
#include "engine/kits/FollowCamera.h"
#include "engine/kits/OrbitCameraRig.h"
#include "engine/render/Camera.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Image.h"
#include "engine/ui/MarkerHud.h"
#include "engine/ui/SceneLoader.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiNavigator.h"
#include "engine/ui/UiRect.h"

namespace citygame {

namespace {

// Channels are clamped before scaling, so an over-bright colour saturates instead of spilling into
// its neighbour's bits. The extra alpha multiplies the colour's own: 0.5 with 0.18 ends up as 22
// of 255.
ImU32 colour(eng::Color c, float alpha = 1.0f) {
  return IM_COL32(int(std::clamp(c.r, 0.0f, 1.0f) * 255), int(std::clamp(c.g, 0.0f, 1.0f) * 255),
                  int(std::clamp(c.b, 0.0f, 1.0f) * 255), int(std::clamp(c.a * alpha, 0.0f, 1.0f) * 255));
}

// SDL can also report a touch as a mouse event, marked with SDL_TOUCH_MOUSEID. Skipping those
// keeps one tap from being handled twice, since the finger events are handled as well.
bool isMouseLeft(const SDL_Event& e) { return e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID; }

void button(ImDrawList* draw, const eng::UiBox& b, const char* label, ImU32 fill) {
  draw->AddRectFilled({b.x, b.y}, {b.x + b.w, b.y + b.h}, fill, 6.0f);
  const ImVec2 size = ImGui::CalcTextSize(label);
  draw->AddText({b.centreX() - size.x * 0.5f, b.centreY() - size.y * 0.5f}, IM_COL32(255, 255, 255, 255), label);
}

// The key a player reads on a button: its first keyboard key, short ("Esc"), else the controller's.
std::string keyHint(const std::vector<std::string>& keys) {
  // The list must not be empty, because the fallback reads its first entry; items checks that
  // before asking.
  for (const auto& k : keys)
    if (k.rfind("Gamepad", 0) != 0) {
      if (k == "Escape") return "Esc";
      if (k == "Return") return "Enter";
      // Number-row keys lose their prefix: "Alpha1" reads "1".
      if (k.rfind("Alpha", 0) == 0) return k.substr(5);
      return k;
    }
  // Reached only when every key starts with "Gamepad", so cutting seven characters stays within
  // the string.
  return keys.front().substr(7);  // "GamepadY": "Y"
}

}  // namespace

// adButtons and adPress both take the boxes from here, so what is drawn is what can be pressed. On
// a 1280 by 720 screen the first box starts at x 1140, leaving 20 pixels to the right edge, and
// the second spans x 510 to 770 from y 396.
AdButtons adButtonsAt(float width, float height) {
  return {{width - 140, 20, 120, 48}, {width * 0.5f - 130, height * 0.55f, 260, 64}};
}

// Paints in list order, so a later item lies over an earlier one.
void HudView::items(eng::Runtime& rt, const eng::UiScreen& screen, bool interactive) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  ImFont* font = ImGui::GetFont();
  const eng::UiNavigator* nav = eng::UiNavigator::of(rt);
  // Without interaction there is no focus, and so no yellow frame around a control.
  const eng::SceneObject* focus = interactive && nav ? nav->focused() : nullptr;
  for (const eng::UiItem& item : screen.items) {
    const eng::UiBox& b = item.box;
    switch (item.kind) {
      case eng::UiKind::Panel:
        if (item.color.a <= 0.0f) break;
        if (item.coin) {
          // A disc with a darker rim and a raised inner ring: a coin at a glance.
          const ImVec2 c{b.centreX(), b.centreY()};
          const float r = std::min(b.w, b.h) * 0.5f;
          const eng::Color rim{item.color.r * 0.6f, item.color.g * 0.5f, item.color.b * 0.3f, item.color.a};
          const eng::Color shine{std::min(1.0f, item.color.r * 1.1f + 0.1f), std::min(1.0f, item.color.g * 1.1f + 0.1f),
                                 std::min(1.0f, item.color.b + 0.3f), item.color.a};
          // Painted from the back forward. With a radius of 50 the face is 42, which leaves 8 of
          // rim showing; the ring is drawn at 31, and the highlight sits 15 left of and 15 above
          // the centre.
          draw->AddCircleFilled(c, r, colour(rim));
          draw->AddCircleFilled(c, r * 0.84f, colour(item.color));
          draw->AddCircle(c, r * 0.62f, colour(rim), 0, std::max(1.5f, r * 0.08f));
          draw->AddCircleFilled({c.x - r * 0.3f, c.y - r * 0.3f}, r * 0.14f, colour(shine));
        } else {
          draw->AddRectFilled({b.x, b.y}, {b.x + b.w, b.y + b.h}, colour(item.color));
        }
        break;
      case eng::UiKind::Text: {
        if (item.covered) break;
        const float lineH = item.fontPx * 1.2f;
        // Weighted by how bright the eye finds each channel: pure green scores 0.72 and gets a
        // shadow, pure blue 0.07 and does not.
        const bool lightText = 0.2126f * item.color.r + 0.7152f * item.color.g + 0.0722f * item.color.b > 0.5f;
        // Centres the block of lines. Two lines of 24 in a box 100 high start 26 down; a block
        // taller than its box starts at the top edge and runs out below.
        float y = b.y + std::max(0.0f, (b.h - lineH * float(item.lines.size())) * 0.5f);
        for (const auto& line : item.lines) {
          const float w = font->CalcTextSizeA(item.fontPx, FLT_MAX, 0.0f, line.c_str()).x;
          const float x = b.x + (b.w - w) * item.align;
          // A dark shadow keeps light text readable on a bright sky; dark text on a light panel needs none.
          if (lightText)
            draw->AddText(font, item.fontPx, {x + 2, y + 2}, IM_COL32(0, 0, 0, int(160 * std::clamp(item.color.a, 0.0f, 1.0f))),
                          line.c_str());
          draw->AddText(font, item.fontPx, {x, y}, colour(item.color), line.c_str());
          y += lineH;
        }
        break;
      }
      case eng::UiKind::Control: {
        if (item.covered) break;
        const bool live = item.pressable && !item.blocked;
        ImU32 fill = item.toggle && item.isOn ? IM_COL32(60, 150, 90, 220) : IM_COL32(40, 70, 120, 215);
        // Comes after the toggle's colour so that a control that cannot be pressed looks grey even
        // while switched on.
        if (!live) fill = IM_COL32(60, 60, 70, 150);
        const float round = std::min(b.w, b.h) * 0.2f;
        draw->AddRectFilled({b.x, b.y}, {b.x + b.w, b.y + b.h}, fill, round);
        draw->AddRect({b.x, b.y}, {b.x + b.w, b.y + b.h}, IM_COL32(255, 255, 255, live ? 110 : 50), round, 0, 2.0f);
        const float w = font->CalcTextSizeA(item.fontPx, FLT_MAX, 0.0f, item.text.c_str()).x;
        draw->AddText(font, item.fontPx, {b.centreX() - w * 0.5f, b.centreY() - item.fontPx * 0.5f},
                      IM_COL32(255, 255, 255, live ? 255 : 140), item.text.c_str());
        // The first key that presses it, small in its corner, so the keyboard can be learnt by sight.
        if (item.control && !item.control->keys.empty() && live) {
          const std::string key = keyHint(item.control->keys);
          const float px = std::max(12.0f, item.fontPx * 0.55f);
          const float kw = font->CalcTextSizeA(px, FLT_MAX, 0.0f, key.c_str()).x;
          draw->AddText(font, px, {b.x + b.w - kw - 6, b.y + 4}, IM_COL32(255, 230, 120, 220), key.c_str());
        }
        if (focus && item.object == focus && screen.tappable(item))
          draw->AddRect({b.x - 4, b.y - 4}, {b.x + b.w + 4, b.y + b.h + 4}, IM_COL32(255, 210, 60, 255), round + 4, 0, 4.0f);
        break;
      }
      case eng::UiKind::Joystick: {
        const float r = std::min(b.w, b.h) * 0.5f;
        const ImVec2 c{b.centreX(), b.centreY()};
        draw->AddCircleFilled(c, r, IM_COL32(255, 255, 255, 50));
        draw->AddCircle(c, r, IM_COL32(255, 255, 255, 90), 0, 2.0f);
        // Where the game reads it: a thumb's drag, or a scenario's hold.
        const eng::Input* in = eng::Input::of(rt);
        const float x = in ? in->joystickAxis(item.touchpad->horizontalAxisName) : 0.0f;
        const float y = in ? in->joystickAxis(item.touchpad->verticalAxisName) : 0.0f;
        // Screen y grows downward while the axis grows upward, hence the minus. At full deflection
        // the knob's centre lies on the rim; with no Input it rests in the middle.
        draw->AddCircleFilled({c.x + x * r, c.y - y * r}, r * 0.4f, IM_COL32(255, 255, 255, 130));
        break;
      }
    }
  }
}

namespace {

// Looks for an active camera component with a target on the lens object, FollowCamera before
// OrbitCameraRig. The result is a borrowed pointer, null when there is no camera or nothing is
// followed.
const eng::SceneObject* followedObject(eng::Runtime& rt) {
  const eng::Camera* camera = eng::Camera::active(rt);
  if (!camera) return nullptr;
  const eng::SceneObject& lens = camera->object();
  if (auto f = lens.getComponent<eng::FollowCamera>(); f && f->isActiveAndEnabled() && f->target) return f->target.get();
  if (auto o = lens.getComponent<eng::OrbitCameraRig>(); o && o->isActiveAndEnabled() && o->target) return o->target.get();
  return nullptr;
}

}  // namespace

// Draws each goal as a disc where it appears on screen, or as an arrow at the edge when it is out
// of view, with a label giving its name and distance.
void HudView::markers(eng::Runtime& rt, const WorldView& world, const eng::UiScreen& screen) {
  const float width = screen.width, height = screen.height;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const float margin = 36.0f;
  const ImU32 gold = IM_COL32(255, 200, 40, 230);
  // Cleared before the early return below, so no label boxes from an earlier frame linger while a
  // dialog is up.
  labels_.clear();
  // A dialog up (the store, a race's result) has the player's attention: the goals wait behind it.
  for (const eng::UiItem& item : screen.items)
    if (item.kind == eng::UiKind::Panel && item.modal) return;
  // An edge arrow under the banner would point from inside the advertisement.
  float top = margin;
  if (const eng::AdNetwork* ads = eng::AdNetwork::of(rt); ads && ads->bannerShown()) {
    const eng::UiBox banner = eng::bannerBox(width, height);
    // Only the upper limit moves; the other three sides keep the plain margin.
    top = std::max(top, banner.y + banner.h + 20.0f);
  }
  // Distances count from what the view follows (the player, or the car he drives), not from the lens
  // some metres behind.
  eng::Vec3 from = world.eye();
  if (const eng::SceneObject* followed = followedObject(rt)) from = followed->position();
  for (eng::MarkerHud* hud : rt.componentsOf<eng::MarkerHud>()) {
    for (int i = 0; i < hud->count(); ++i) {
      if (!hud->isDrawn(i)) continue;
      const eng::SceneObject* target = hud->target(i);
      float x, y;
      bool inFront;
      if (!world.project(target->position(), x, y, inFront)) continue;
      // The goal by name (a marker's one child names what it leads to) and how far it is.
      const std::string& goal = target->children().empty() ? target->name() : target->children().front()->name();
      const float metres = glm::distance(from, target->position());
      // 850 reads "850 m" and 1234 reads "1.2 km".
      const std::string label = metres >= 1000.0f ? fmt::format("{}  {:.1f} km", goal, metres / 1000.0f)
                                                  : fmt::format("{}  {:.0f} m", goal, metres);
      const ImVec2 size = ImGui::CalcTextSize(label.c_str());
      const float cx = width * 0.5f, cy = height * 0.5f;
      float dx = x - cx, dy = y - cy;
      // A target behind the lens has its offset turned round, so the arrow shows which way to
      // turn.
      if (!inFront) dx = -dx, dy = -dy;
      const bool onScreen = inFront && x >= margin && x <= width - margin && y >= top && y <= height - margin;
      ImVec2 at{x, y};
      if (onScreen) {
        draw->AddCircleFilled(at, 12, gold);
        draw->AddCircle(at, 12, IM_COL32(40, 30, 0, 230), 0, 2.0f);
      } else {
        // At the screen's edge, pointing toward the target.
        const float roomY = dy < 0 ? cy - top : cy - margin;
        // The smaller ratio is the first edge reached. At 1280 by 720 an offset of (1200, 300)
        // gives 604/1200 against 324/300, so k is about 0.5 and the arrow sits at (1244, 511). For
        // a target behind the lens k may exceed 1, which pushes the arrow outward to the edge. The
        // tiny minimum avoids dividing by zero when the offset is purely vertical or horizontal.
        const float k = std::min((cx - margin) / std::max(1e-3f, std::abs(dx)), roomY / std::max(1e-3f, std::abs(dy)));
        at = {cx + dx * k, cy + dy * k};
        const float len = std::sqrt(dx * dx + dy * dy);
        const ImVec2 d{dx / std::max(len, 1e-3f), dy / std::max(len, 1e-3f)};
        // At right angles to the direction: the tip lies 18 ahead and the base reaches 12 to
        // either side.
        const ImVec2 n{-d.y, d.x};
        draw->AddTriangleFilled({at.x + d.x * 18, at.y + d.y * 18}, {at.x + n.x * 12, at.y + n.y * 12},
                                {at.x - n.x * 12, at.y - n.y * 12}, gold);
      }
      // The boxes already placed this frame go in with the request, and the new one joins them for
      // the next label. The 8 and 4 added to the size are padding, half of it on each side of the
      // text.
      const eng::UiBox box = eng::markerLabelBox(screen, at.x, at.y, size.x + 8, size.y + 4, labels_);
      labels_.push_back(box);
      const float lx = box.x + 4, ly = box.y + 2;
      draw->AddRectFilled({box.x, box.y}, {box.x + box.w, box.y + box.h}, IM_COL32(0, 0, 0, 150), 4.0f);
      draw->AddText({lx, ly}, IM_COL32(255, 255, 255, 255), label.c_str());
    }
  }
}

// Shows the first loader that is busy and stops there, so two loads at once still give one bar.
void HudView::loadingBar(eng::Runtime& rt, float width, float height) {
  for (eng::SceneLoader* loader : rt.componentsOf<eng::SceneLoader>()) {
    if (!loader->isLoading()) continue;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float w = width * 0.6f, x = width * 0.2f, y = height * 0.7f;
    draw->AddRect({x, y}, {x + w, y + 24}, IM_COL32(255, 255, 255, 200), 4.0f, 0, 2.0f);
    // The fill is inset by 3 on each side. On a screen 1280 wide the frame is 768, so half done
    // fills 381 of 762.
    draw->AddRectFilled({x + 3, y + 3}, {x + 3 + (w - 6) * std::clamp(loader->progress(), 0.0f, 1.0f), y + 21},
                        IM_COL32(90, 180, 255, 255), 3.0f);
    return;
  }
}

void HudView::adButtons(eng::Runtime& rt, float width, float height) {
  eng::AdNetwork* ads = eng::AdNetwork::of(rt);
  if (!ads || ads->fullScreenCount() == 0) return;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const AdButtons b = adButtonsAt(width, height);
  button(draw, b.close, "Close", IM_COL32(90, 90, 100, 230));
  if (ads->rewardedInFront()) button(draw, b.watch, "Watch to the end", IM_COL32(40, 120, 70, 230));
}

// Uses the same test and the same boxes as adButtons, and gives true whenever a full-screen ad is
// up, even for a press that misses both buttons.
bool HudView::adPress(eng::Runtime& rt, float x, float y, float width, float height) {
  eng::AdNetwork* ads = eng::AdNetwork::of(rt);
  if (!ads || ads->fullScreenCount() == 0) return false;
  const AdButtons b = adButtonsAt(width, height);
  if (b.close.contains(x, y)) ads->closeAd();
  else if (ads->rewardedInFront() && b.watch.contains(x, y)) ads->watchToEnd();
  return true;  // the ad covers the screen: nothing under it is reached
}

// Decides what a new press belongs to, from the front backward: a full-screen ad, the item under
// the point, a panel that blocks the world, then the camera pad. The layout is worked out afresh,
// so the press is judged against the interface as it is now and not as last drawn.
HudView::Took HudView::down(eng::Runtime& rt, float x, float y, int width, int height, SdlInput* input, bool mouse,
                            SDL_FingerID finger) {
  if (adPress(rt, x, y, float(width), float(height))) return Took::Interface;
  const eng::UiScreen screen = eng::layoutScreen(rt, float(width), float(height));
  const eng::UiItem* top = screen.hit(x, y);
  // Looks across all pointers, so a second finger can open neither a second stick nor a second
  // camera drag.
  const auto held = [this](Grip::Kind kind) {
    return std::any_of(grips_.begin(), grips_.end(), [kind](const Grip& g) { return g.kind == kind; });
  };
  if (!top) {
    // A modal or opaque panel takes the press; the world under it does not get it either.
    for (const auto& item : screen.items)
      if (item.kind == eng::UiKind::Panel && (item.modal || (item.opaque && item.box.contains(x, y)))) return Took::Interface;
    if (!screen.lookPad || held(Grip::Kind::Look)) return Took::Nothing;
    // Open screen turns the camera: a stick centred where the finger landed.
    const float r = 60.0f * screen.scale;
    // The box is centred on the press, so the drag begins at zero deflection and needs no first
    // move.
    grips_.push_back({Grip::Kind::Look, mouse, finger, {x - r, y - r, 2 * r, 2 * r}, screen.lookPad->horizontalAxisName,
                      screen.lookPad->verticalAxisName, {}});
    return Took::Look;
  }
  if (top->kind == eng::UiKind::Control) {
    // The order counts: press runs only for a pressable control, and a grip is kept only if the
    // press worked and the control repeats. Any other control fires once for each touch.
    if (top->pressable && top->control->press() && top->control->repeat)
      grips_.push_back({Grip::Kind::Control, mouse, finger, top->box, {}, {}, top->control});
    return Took::Interface;
  }
  if (held(Grip::Kind::Stick)) return Took::Interface;  // one thumb on the joystick at a time
  grips_.push_back({Grip::Kind::Stick, mouse, finger, top->box, top->touchpad->horizontalAxisName,
                    top->touchpad->verticalAxisName, {}});
  // Applied at once, so a thumb landing off centre steers without having to move first.
  move(grips_.back(), x, y, input);
  return Took::Joystick;
}

// Finds the one grip of a pointer. The mouse is matched by its flag alone and its finger number is
// ignored. The pointer leads into grips_, so adding or erasing a grip makes it invalid.
HudView::Grip* HudView::gripOf(bool mouse, SDL_FingerID finger) {
  for (Grip& g : grips_)
    if (g.mouse == mouse && (mouse || g.finger == finger)) return &g;
  return nullptr;
}

bool HudView::move(Grip& g, float x, float y, SdlInput* input) {
  if (g.kind == Grip::Kind::Control) {
    // Sliding off a held control lets go of it, as lifting the finger would.
    if (!g.box.contains(x, y)) release(g.mouse, g.finger, input);
    return true;
  }
  // At least 1, so an empty box cannot cause a division by zero.
  const float r = std::max(1.0f, std::min(g.box.w, g.box.h) * 0.5f);
  float dx = (x - g.box.centreX()) / r, dy = -(y - g.box.centreY()) / r;
  // Past the rim the knob stays on it, pointing the same way.
  const float len = std::sqrt(dx * dx + dy * dy);
  // An offset of (1.6, 0.8) has length 1.79 and becomes about (0.89, 0.45).
  if (len > 1.0f) dx /= len, dy /= len;
  if (input) input->setJoystick(g.h, g.v, dx, dy);
  return g.kind == Grip::Kind::Stick;  // the game still sees a look drag as a touch
}

// Ends a pointer's grip and sets its stick back to the centre. True means the interface had the
// pointer; a camera drag or a pointer without a grip gives false, so the caller can pass the lift
// on.
bool HudView::release(bool mouse, SDL_FingerID finger, SdlInput* input) {
  Grip* g = gripOf(mouse, finger);
  if (!g) return false;
  // Read before the erase below, after which g no longer points at this grip.
  const bool took = g->kind != Grip::Kind::Look;
  if (g->kind != Grip::Kind::Control && input) input->setJoystick(g->h, g->v, 0, 0);
  grips_.erase(grips_.begin() + (g - grips_.data()));
  return took;
}

// Renews what is held, once a frame: a repeating control is pressed again, and a grip whose target
// has gone or refuses the press is let go, which also centres its axis.
void HudView::holdGrips(const eng::UiScreen& screen, SdlInput* input) {
  const auto shown = [&screen](eng::UiKind kind) {
    return std::any_of(screen.items.begin(), screen.items.end(), [kind](const eng::UiItem& i) { return i.kind == kind; });
  };
  // Walks backward because release erases the entry: those that slide down have been visited
  // already. The test before the decrement also copes with an empty list.
  for (std::size_t i = grips_.size(); i-- > 0;) {
    Grip& g = grips_[i];
    bool gone = false;
    if (g.kind == Grip::Kind::Stick) gone = !shown(eng::UiKind::Joystick);  // the joystick went away under the thumb
    else if (g.kind == Grip::Kind::Look) gone = !screen.lookPad;
    else gone = !g.control || !g.control->press();  // held: pressed again this frame, while it can be
    if (gone) release(g.mouse, g.finger, input);
  }
}

// True means the interface used the event and the game should not. Presses that land on nothing,
// or that start a camera drag, give false.
bool HudView::pointer(eng::Runtime& rt, const SDL_Event& e, int width, int height, SdlInput* input) {
  // SDL gives finger positions as fractions of the window: 0.5 on a width of 1280 is 640.
  const auto at = [&e, width, height] { return std::pair{e.tfinger.x * float(width), e.tfinger.y * float(height)}; };
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN: {
      // While the mouse holds a grip, another press is ignored, so it never has two.
      if (!isMouseLeft(e) || gripOf(true, 0)) return false;
      const Took took = down(rt, float(e.button.x), float(e.button.y), width, height, input, true, 0);
      return took == Took::Interface || took == Took::Joystick;
    }
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
      Grip* g = gripOf(true, 0);
      return g && move(*g, float(e.motion.x), float(e.motion.y), input);
    }
    case SDL_MOUSEBUTTONUP: return isMouseLeft(e) && release(true, 0, input);
    case SDL_FINGERDOWN: {
      const auto [x, y] = at();
      const Took took = down(rt, x, y, width, height, input, false, e.tfinger.fingerId);
      return took == Took::Interface || took == Took::Joystick;
    }
    case SDL_FINGERMOTION: {
      Grip* g = gripOf(false, e.tfinger.fingerId);
      const auto [x, y] = at();
      return g && move(*g, x, y, input);
    }
    case SDL_FINGERUP: return release(false, e.tfinger.fingerId, input);
    default: return false;
  }
}

// Lays the screen out once and hands the same layout to every step, so markers, grips and items
// agree on where things are. A view that is not interactive shows the same items but renews no
// grips and offers no ad buttons.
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
      // The corners run clockwise from the upper left, so this strip is dark along the top and
      // fades out a quarter of the way down; the next one mirrors it at the bottom.
      draw->AddRectFilledMultiColor({0, 0}, {w, h * 0.25f}, edge, edge, 0, 0);
      draw->AddRectFilledMultiColor({0, h * 0.75f}, {w, h}, 0, 0, edge, edge);
    }
  for (eng::VintageFilter* f : rt.componentsOf<eng::VintageFilter>())
    if (f->applied()) draw->AddRectFilled({0, 0}, {w, h}, colour(f->tint(), 0.18f));
  // The navigator gets the current size before the layout is made.
  if (auto* nav = eng::UiNavigator::of(rt); nav && options.interactive) nav->setScreenSize(w, h);
  screen_ = eng::layoutScreen(rt, w, h);
  texts_.clear();
  boxes_.clear();
  // Under the interface, placed clear of its controls.
  markers(rt, world, screen_);
  if (options.interactive) holdGrips(screen_, input);
  items(rt, screen_, options.interactive);
  loadingBar(rt, w, h);
  if (options.interactive) adButtons(rt, w, h);
  for (const auto& item : screen_.items)
    if (screen_.seen(item)) {
      // Writes one line for each item that can be seen, with a control's text in brackets:
      // "[Play]" in texts_, and in boxes_ the same followed by a tab and its x, y, width and
      // height. A joystick has no text to read and is listed in boxes_ alone.
      const std::string entry = item.kind == eng::UiKind::Control ? "[" + item.text + "]" : item.text;
      texts_ += entry + "\n";
      boxes_ += fmt::format("{}\t{:.0f} {:.0f} {:.0f} {:.0f}\n", entry, item.box.x, item.box.y, item.box.w, item.box.h);
    } else if (item.kind == eng::UiKind::Joystick) {
      boxes_ += fmt::format("(joystick)\t{:.0f} {:.0f} {:.0f} {:.0f}\n", item.box.x, item.box.y, item.box.w, item.box.h);
    }
  if (options.overlay) {
    const std::string text =
        fmt::format("{:.2f} ms frame  {:.2f} ms game  {:.2f} ms draw  target {}\n{} drawn  {} culled  {} lights  shadows {}  {} lines\nscene {}",
                    times.frameMs, times.runtimeMs, times.drawMs, times.targetFps > 0 ? fmt::format("{} fps", times.targetFps) : std::string("none"), stats.drawn, stats.culled,
                    stats.lights, stats.shadows ? "on" : "off", stats.renderHeight, rt.activeScene() ? rt.activeScene()->name() : "-");
    // Measured first because the block is anchored to the bottom right corner and grows up and to
    // the left; the backing leaves 8 pixels around the text.
    const ImVec2 size = ImGui::CalcTextSize(text.c_str());
    draw->AddRectFilled({w - size.x - 20, h - size.y - 20}, {w - 4, h - 4}, IM_COL32(0, 0, 0, 170), 4.0f);
    draw->AddText({w - size.x - 12, h - size.y - 12}, IM_COL32(180, 255, 180, 255), text.c_str());
  }
  ImGui::End();
}

}  // namespace citygame
