#pragma once
// Pressable controls. A press calls the operations bound in scene data, then the listeners that
// code added at run time. Removing listeners never touches the bindings: scene data owns those.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/ui/UiBinding.h"

namespace eng {

using ListenerId = std::uint64_t;

// Run-time listeners of one control event. A listener may add or remove listeners while it runs:
// removed ones are not called afterwards, added ones first run on the next event.
template <class... A>
class ListenerList {
 public:
  using Fn = std::function<void(A...)>;
  ListenerId add(Fn fn) {
    const ListenerId id = next_++;
    entries_.emplace_back(id, std::move(fn));
    return id;
  }
  bool remove(ListenerId id) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->first == id) {
        entries_.erase(it);
        return true;
      }
    return false;
  }
  void clear() { entries_.clear(); }
  std::size_t size() const { return entries_.size(); }

  // `wrap` receives each call as a no-argument callable, so the caller can guard it.
  template <class Wrap>
  void callAll(Wrap&& wrap, A... args) {
    std::vector<ListenerId> ids;
    ids.reserve(entries_.size());
    for (const auto& e : entries_) ids.push_back(e.first);
    for (ListenerId id : ids) {
      Fn fn;
      for (const auto& e : entries_)
        if (e.first == id) fn = e.second;
      if (fn) wrap([&] { fn(args...); });  // a copy: the listener may remove itself
    }
  }

 private:
  std::vector<std::pair<ListenerId, Fn>> entries_;
  ListenerId next_ = 1;
};

// What Button and Toggle share: the interactable flag and the viewer's press.
class UiControl : public Component {
 public:
  bool interactable = true;
  // Keys that press it while a finger could ("Escape", "E", "GamepadY"); see UiNavigator.
  std::vector<std::string> keys;
  // Pressed again every frame while a finger or the mouse stays on it: a screen button held like a key.
  bool repeat = false;

  // Why a viewer cannot press this control now, or "" when it can: its object is hidden, the
  // control or a canvas above it is switched off, or it is not interactable.
  std::string pressBlocker() const;
  bool canPress() const { return pressBlocker().empty(); }
  // A viewer's press; does nothing and returns false when the control cannot be pressed.
  bool press();

 protected:
  virtual void onPress() = 0;
  void checkKeys(std::vector<std::string>& problems) const;
};

class Button final : public UiControl {
 public:
  std::vector<UiBinding> onClick;

  ListenerId addListener(std::function<void()> fn) { return listeners_.add(std::move(fn)); }
  bool removeListener(ListenerId id) { return listeners_.remove(id); }
  // Only the run-time listeners; the scene-data bindings stay.
  void removeAllListeners() { listeners_.clear(); }
  std::size_t listenerCount() const { return listeners_.size(); }

  static void reflect(ClassBuilder<Button>& b);

 protected:
  void onPress() override;

 private:
  ListenerList<> listeners_;
};

class Toggle final : public UiControl {
 public:
  bool isOn = false;
  std::vector<UiBinding> onValueChanged;

  bool getIsOn() const { return isOn; }
  // A change calls the bindings (a bool operation bound without an argument gets the new value),
  // then the listeners. Setting the value it already has does nothing.
  void setIsOn(bool on);
  // Changes the value without calling anything (start-up state).
  void setIsOnWithoutNotify(bool on) { isOn = on; }

  ListenerId addListener(std::function<void(bool)> fn) { return listeners_.add(std::move(fn)); }
  ListenerId addListener(std::function<void()> fn) {
    return listeners_.add([fn = std::move(fn)](bool) { fn(); });
  }
  bool removeListener(ListenerId id) { return listeners_.remove(id); }
  void removeAllListeners() { listeners_.clear(); }
  std::size_t listenerCount() const { return listeners_.size(); }

  static void reflect(ClassBuilder<Toggle>& b);

 protected:
  void onPress() override;  // flips the value

 private:
  ListenerList<bool> listeners_;
};

}  // namespace eng
