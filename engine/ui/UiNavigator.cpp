#include "engine/ui/UiNavigator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Controls.h"
#include "engine/ui/UiLayout.h"

namespace eng {

namespace {

struct Direction {
  Key key, pad;
  float dx, dy;
};
constexpr Direction kDirections[] = {
    {Key::UpArrow, Key::GamepadUp, 0, -1},
    {Key::DownArrow, Key::GamepadDown, 0, 1},
    {Key::LeftArrow, Key::GamepadLeft, -1, 0},
    {Key::RightArrow, Key::GamepadRight, 1, 0},
};

// Keys that stand for another on a controller: B and Start go back like Escape.
bool wentDown(const Input& in, Key k) {
  if (in.keyDown(k)) return true;
  if (k == Key::Escape) return in.keyDown(Key::GamepadB) || in.keyDown(Key::GamepadStart);
  return false;
}

bool anyNavigationKey(const Input& in) {
  const auto& keys = in.state().keys;
  if (keys.none()) return false;
  for (std::size_t k = 1; k < kKeyCount; ++k)
    if (in.keyDown(Key(k))) return true;
  return false;
}

}  // namespace

UiNavigator* UiNavigator::of(Runtime& runtime) { return runtime.subsystem<UiNavigator>(); }

void UiNavigator::setScreenSize(float width, float height) {
  if (width >= 1 && height >= 1) width_ = width, height_ = height;
}

void UiNavigator::beginFrame() {
  Input* in = Input::of(runtime_);
  // A quiet frame costs one look at the keys.
  if (!in || !anyNavigationKey(*in)) return;
  act(layoutScreen(runtime_, width_, height_));
}

void UiNavigator::act(const UiScreen& screen) {
  Input& in = *Input::of(runtime_);
  std::vector<const UiItem*> tappable;
  for (const auto& item : screen.items)
    if (screen.tappable(item)) tappable.push_back(&item);
  const UiItem* current = nullptr;
  for (const UiItem* item : tappable)
    if (focus_ && item->object == focus_.get()) current = item;
  if (!current) focus_ = {};

  // A control's own keys first: the top-most one listing a key that went down.
  for (auto it = tappable.rbegin(); it != tappable.rend(); ++it) {
    const UiControl& c = *(*it)->control;
    for (const auto& name : c.keys)
      if (auto k = keyFromName(name); k && wentDown(in, *k)) {
        (*it)->control->press();
        return;
      }
  }

  const bool modalUp = std::any_of(screen.items.begin(), screen.items.end(),
                                   [](const UiItem& i) { return i.kind == UiKind::Panel && i.modal; });
  if (in.keyDown(Key::Return) || in.keyDown(Key::GamepadA)) {
    // A dialog with one button (the race's Start, a failure's OK) takes Return without a Tab first.
    const UiItem* only = modalUp && tappable.size() == 1 ? tappable.front() : nullptr;
    if (const UiItem* target = current ? current : only) {
      target->control->press();
      return;
    }
  }

  if (in.keyDown(Key::Tab) && !tappable.empty()) {
    // Reading order: rows from the top, each from the left.
    std::vector<const UiItem*> order = tappable;
    const float row = 40.0f * screen.scale;
    std::stable_sort(order.begin(), order.end(), [row](const UiItem* a, const UiItem* b) {
      const float ra = std::floor(a->box.y / row), rb = std::floor(b->box.y / row);
      return ra != rb ? ra < rb : a->box.centreX() < b->box.centreX();
    });
    const bool back = in.key(Key::LeftShift) || in.key(Key::RightShift);
    auto at = std::find(order.begin(), order.end(), current);
    std::size_t i = 0;
    if (at != order.end()) {
      const std::size_t n = order.size(), here = std::size_t(at - order.begin());
      i = back ? (here + n - 1) % n : (here + 1) % n;
    } else if (back) {
      i = order.size() - 1;
    }
    focus_ = const_cast<SceneObject*>(order[i]->object);
    return;
  }

  // Arrows steer the player until the interface is what is being played: a modal panel is up or
  // something already has the focus.
  if (!current && !modalUp) return;
  for (const auto& d : kDirections) {
    if (!in.keyDown(d.key) && !in.keyDown(d.pad)) continue;
    if (tappable.empty()) return;
    if (!current) {
      focus_ = const_cast<SceneObject*>(tappable.front()->object);
      return;
    }
    const UiItem* best = nullptr;
    float bestScore = 0;
    for (const UiItem* c : tappable) {
      if (c == current) continue;
      const float dx = c->box.centreX() - current->box.centreX(), dy = c->box.centreY() - current->box.centreY();
      const float along = dx * d.dx + dy * d.dy;
      if (along <= 1.0f) continue;
      const float score = along + 2.0f * std::abs(dx * d.dy - dy * d.dx);
      if (!best || score < bestScore) best = c, bestScore = score;
    }
    if (best) focus_ = const_cast<SceneObject*>(best->object);
    return;
  }
}

}  // namespace eng
