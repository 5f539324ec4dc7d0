/*
 * Turns what the input sources report into one snapshot per frame, which game code then queries
 * for axes, buttons, keys, mouse and touches. beginFrame moves the last snapshot aside, has each
 * source add to a fresh one, then derives touch phases, joystick-fed axes and eased key axes from
 * the merged result. Levels are read from the new snapshot and presses or releases by comparing
 * the two, so beginFrame has to run before the frame's queries. Scripted input is itself a source,
 * so held keys and axes take the same path as the others. The free functions at the end forward to
 * the live runtime's Input.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Runtime.h"

namespace eng {

namespace {

// Indexed by the numeric value of Key, so the order must follow the enum. A name missing from the
// end would still compile, leaving a null pointer for keyFromName to compare.
constexpr const char* kKeyNames[kKeyCount] = {
    "None",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
    "Space", "Return", "Escape", "Tab", "Backspace",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt",
    "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "GamepadA", "GamepadB", "GamepadX", "GamepadY", "GamepadStart", "GamepadBack",
    "GamepadUp", "GamepadDown", "GamepadLeft", "GamepadRight", "GamepadLeftShoulder", "GamepadRightShoulder",
};

constexpr float kMouseAxisPerPixel = 0.1f;
constexpr float kAxisEaseRate = 3.0f;  // units per second toward the keys' value

float clampUnit(float v) { return std::clamp(v, -1.0f, 1.0f); }

bool validMouse(int b) { return b >= 0 && b < kMouseButtons; }

}  // namespace

std::optional<Key> keyFromName(std::string_view name) {
  // Starts past "None", so that name gives nullopt like an unknown one.
  for (std::size_t i = 1; i < kKeyCount; ++i)
    if (name == kKeyNames[i]) return Key(i);
  return std::nullopt;
}

const char* keyName(Key key) {
  const auto i = std::size_t(key);
  return i < kKeyCount ? kKeyNames[i] : "None";
}

// ---- ScriptedInput ----

void ScriptedInput::poll(InputState& next) {
  // Adds to what is already in the state: a key or button is held if any source holds it, while an
  // axis set here replaces an earlier value. Nothing is consumed, so held input repeats each poll
  // until released.
  next.keys |= keys_;
  for (int b = 0; b < kMouseButtons; ++b) next.mouse[std::size_t(b)] = next.mouse[std::size_t(b)] || mouse_[std::size_t(b)];
  for (const auto& b : buttons_) next.buttons.insert(b);
  for (const auto& [name, v] : axes_) next.axes[name] = v;
  for (const auto& [name, v] : joystick_) next.joystick[name] = v;
  if (mousePosition_) next.mousePosition = *mousePosition_;
  if (mouseMovement_ != Vec2(0.0f)) {
    next.mouseDelta += mouseMovement_;
    next.mousePosition += mouseMovement_;
    // Stores the moved position, or the next poll would put the pointer back at the old one. From
    // x = 100 with a movement of 5, successive polls give 105, then 110.
    mousePosition_ = next.mousePosition;
  }
  for (auto& t : touches_) {
    // Reported before stepping, so the first poll shows the starting position. The phase is
    // provisional: beginFrame sets the real one.
    next.touches.push_back(Touch{t.fingerId, t.position, t.perFrame, TouchPhase::Began});
    t.position += t.perFrame;
  }
}

void ScriptedInput::holdKey(Key key, bool held) {
  // None must not be marked as held, or anyKey would report it.
  if (key == Key::None || key == Key::Count) return;
  keys_.set(std::size_t(key), held);
}

void ScriptedInput::holdMouse(int button, bool held) {
  if (validMouse(button)) mouse_[std::size_t(button)] = held;
}

void ScriptedInput::holdButton(std::string_view name, bool held) {
  if (held) buttons_.insert(std::string(name));
  else if (auto it = buttons_.find(name); it != buttons_.end()) buttons_.erase(it);
}

// Holding 0 is not the same as releasing: the entry still overrides keys and mouse for that axis
// until releaseAxis removes it.
void ScriptedInput::holdAxis(std::string_view name, float value) { axes_[std::string(name)] = value; }

void ScriptedInput::releaseAxis(std::string_view name) {
  if (auto it = axes_.find(name); it != axes_.end()) axes_.erase(it);
}

void ScriptedInput::holdJoystick(std::string_view name, float value) { joystick_[std::string(name)] = value; }

void ScriptedInput::releaseJoystick(std::string_view name) {
  if (auto it = joystick_.find(name); it != joystick_.end()) joystick_.erase(it);
}

void ScriptedInput::holdTouches(std::vector<HeldTouch> touches) { touches_ = std::move(touches); }

void ScriptedInput::releaseAll() {
  keys_.reset();
  mouse_ = {};
  buttons_.clear();
  axes_.clear();
  joystick_.clear();
  mouseMovement_ = Vec2(0.0f);
  touches_.clear();
}

// ---- Input ----

Input::Input(Runtime& runtime) : runtime_(runtime), scripted_(std::make_shared<ScriptedInput>()) {
  sources_.push_back(scripted_);
}

Input::~Input() = default;

Input* Input::of(Runtime& runtime) { return runtime.subsystem<Input>(); }

void Input::addSource(std::shared_ptr<InputSource> source) {
  if (source) sources_.push_back(std::move(source));
}

void Input::removeSource(const InputSource* source) {
  if (source == scripted_.get()) return;
  std::erase_if(sources_, [source](const auto& s) { return s.get() == source; });
}

// Run once per frame: a second call would make the previous snapshot equal the current one, and
// presses seen in the first would no longer show as new.
void Input::beginFrame() {
  prev_ = std::move(now_);
  now_ = InputState{};
  // Carried over because sources may report nothing when the pointer rests; the rest of the
  // snapshot starts fresh.
  now_.mousePosition = prev_.mousePosition;
  for (auto& s : sources_) s->poll(now_);

  for (auto& t : now_.touches) {
    const bool wasDown = std::any_of(prev_.touches.begin(), prev_.touches.end(),
                                     [&](const Touch& p) { return p.fingerId == t.fingerId; });
    if (!wasDown) t.phase = TouchPhase::Began;
    else t.phase = t.deltaPosition != Vec2(0.0f) ? TouchPhase::Moved : TouchPhase::Stationary;
  }
  for (const auto& [name, count] : fedAxes_) {
    auto j = now_.joystick.find(name);
    // A centred stick adds no entry, since an entry of 0 would override the keys. A stick at 0.3
    // reads as 0.3 at once, without easing; 1.7 is clamped to 1.
    if (j != now_.joystick.end() && std::isfinite(j->second) && j->second != 0.0f && !now_.axes.contains(name))
      now_.axes[name] = clampUnit(j->second);
  }
  // On a touch screen the first finger is also the primary mouse button, at the finger.
  if (!now_.touches.empty()) {
    now_.mouse[0] = true;
    now_.mousePosition = now_.touches.front().position;
  }

  // Keys ease their axes in real time, so menus at time scale 0 still respond.
  const float dt = runtime_.time().unscaledDeltaTime();
  for (const char* name : {"Horizontal", "Vertical"}) {
    float target = 0.0f;
    keyAxis(name, target);
    float& v = smoothed_[name];
    if (target != 0.0f && v != 0.0f && (target > 0) != (v > 0)) v = 0.0f;  // reversal snaps
    // With a dt of 0.02 the step is 0.06, so a full press takes a third of a second. Reversing
    // from 0.8 toward -1 gives 0, then -0.06 in the same frame. The min and max below stop it
    // overshooting.
    const float step = kAxisEaseRate * dt;
    if (v < target) v = std::min(target, v + step);
    else if (v > target) v = std::max(target, v - step);
  }
}

// Opposite keys cancel to 0, and two keys for one direction count once. For other names raw is
// left untouched.
bool Input::keyAxis(std::string_view name, float& raw) const {
  auto held = [this](Key a, Key b) { return now_.keys.test(std::size_t(a)) || now_.keys.test(std::size_t(b)); };
  if (name == "Horizontal") {
    raw = float(held(Key::RightArrow, Key::D)) - float(held(Key::LeftArrow, Key::A));
    return true;
  }
  if (name == "Vertical") {
    raw = float(held(Key::UpArrow, Key::W)) - float(held(Key::DownArrow, Key::S));
    return true;
  }
  return false;
}

bool Input::hasAxis(std::string_view name) const {
  return name == "Horizontal" || name == "Vertical" || name == "Mouse X" || name == "Mouse Y" ||
         now_.axes.contains(name);
}

bool Input::knownAxis(std::string_view name) {
  if (hasAxis(name)) return true;
  warnOnce(warnedAxes_, "axis", name);
  return false;
}

float Input::axisRaw(std::string_view name) {
  if (!knownAxis(name)) return 0.0f;
  // An explicit axis entry wins over mouse and keys, even when it is 0.
  if (auto it = now_.axes.find(name); it != now_.axes.end()) return it->second;
  if (name == "Mouse X") return now_.mouseDelta.x * kMouseAxisPerPixel;
  if (name == "Mouse Y") return now_.mouseDelta.y * kMouseAxisPerPixel;
  float raw = 0.0f;
  keyAxis(name, raw);
  return raw;
}

float Input::axis(std::string_view name) {
  if (!knownAxis(name)) return 0.0f;
  if (auto it = now_.axes.find(name); it != now_.axes.end()) return it->second;
  // Only the two key axes are eased; the mouse axes have no entry here and fall through to the raw
  // value.
  if (auto it = smoothed_.find(name); it != smoothed_.end()) return it->second;
  return axisRaw(name);
}

// Takes the snapshot as an argument so presses and releases use one mapping for both frames.
// Pressing GamepadA while Space is held is no new Jump, as the button was already down.
bool Input::buttonHeld(const InputState& s, std::string_view name) const {
  if (s.buttons.contains(name)) return true;
  auto k = [&s](Key key) { return s.keys.test(std::size_t(key)); };
  if (name == "Jump") return k(Key::Space) || k(Key::GamepadA);
  if (name == "Fire1") return s.mouse[0] || k(Key::LeftControl);
  if (name == "Fire2") return s.mouse[1] || k(Key::LeftAlt);
  if (name == "Fire3") return s.mouse[2] || k(Key::LeftShift);
  if (name == "Submit") return k(Key::Return) || k(Key::GamepadA);
  if (name == "Cancel") return k(Key::Escape) || k(Key::GamepadB);
  return false;
}

bool Input::hasButton(std::string_view name) const {
  static constexpr std::string_view kNames[] = {"Jump", "Fire1", "Fire2", "Fire3", "Submit", "Cancel"};
  // The previous frame counts too: a source's own button is gone from the current set on the frame
  // it is released, and buttonUp must still recognise it.
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames) || now_.buttons.contains(name) ||
         prev_.buttons.contains(name);
}

bool Input::knownButton(std::string_view name) {
  if (hasButton(name)) return true;
  warnOnce(warnedButtons_, "button", name);
  return false;
}

bool Input::button(std::string_view name) { return knownButton(name) && buttonHeld(now_, name); }
bool Input::buttonDown(std::string_view name) {
  return knownButton(name) && buttonHeld(now_, name) && !buttonHeld(prev_, name);
}
bool Input::buttonUp(std::string_view name) {
  return knownButton(name) && !buttonHeld(now_, name) && buttonHeld(prev_, name);
}

// Queries tend to repeat every frame, so each name is logged once per set.
void Input::warnOnce(std::set<std::string, std::less<>>& seen, std::string_view kind, std::string_view name) {
  if (seen.contains(name)) return;
  seen.insert(std::string(name));
  runtime_.log().error("Input " + std::string(kind) + " \"" + std::string(name) + "\" is not set up; it reads " +
                       (kind == "axis" ? "0" : "false"));
}

bool Input::key(Key k) const { return k != Key::None && k < Key::Count && now_.keys.test(std::size_t(k)); }
// key() has already checked the range, so the previous snapshot can be tested directly.
bool Input::keyDown(Key k) const { return key(k) && !prev_.keys.test(std::size_t(k)); }
bool Input::keyUp(Key k) const {
  return k != Key::None && k < Key::Count && !now_.keys.test(std::size_t(k)) && prev_.keys.test(std::size_t(k));
}
bool Input::anyKey() const { return now_.keys.any() || std::any_of(now_.mouse.begin(), now_.mouse.end(), [](bool b) { return b; }); }

bool Input::mouseButton(int b) const { return validMouse(b) && now_.mouse[std::size_t(b)]; }
bool Input::mouseButtonDown(int b) const { return mouseButton(b) && !prev_.mouse[std::size_t(b)]; }
bool Input::mouseButtonUp(int b) const {
  return validMouse(b) && !now_.mouse[std::size_t(b)] && prev_.mouse[std::size_t(b)];
}

Touch Input::touch(std::size_t i) const { return i < now_.touches.size() ? now_.touches[i] : Touch{}; }

float Input::joystickAxis(std::string_view name) const {
  auto it = now_.joystick.find(name);
  // NaN would pass through the clamp, so it reads as 0; an infinite value becomes 1 or -1.
  if (it == now_.joystick.end() || std::isnan(it->second)) return 0.0f;
  return clampUnit(it->second);
}

// Counts requests, so an axis two callers switched on stays fed until both switch it off. Surplus
// switch-offs are ignored.
void Input::feedAxisFromJoystick(const std::string& name, bool on) {
  if (name.empty()) return;
  if (on) {
    ++fedAxes_[name];
  } else if (auto it = fedAxes_.find(name); it != fedAxes_.end() && --it->second <= 0) {
    fedAxes_.erase(it);
  }
}

// A hook replaces the normal reading entirely. One that wants the default value should call
// axis(), since hookedAxis would call the hook again.
float Input::hookedAxis(std::string_view name) { return hook_ ? hook_(name) : axis(name); }

// ---- free functions over the live runtime ----

namespace {
Input* liveInput() {
  Runtime* rt = Runtime::currentOrNull();
  return rt ? Input::of(*rt) : nullptr;
}
}  // namespace

float joystickAxis(std::string_view name) {
  Input* in = liveInput();
  return in ? in->joystickAxis(name) : 0.0f;
}

void setAxisHook(AxisHook hook) {
  // Without a live Input the hook is dropped, not kept for a later runtime.
  if (Input* in = liveInput()) in->setAxisHook(std::move(hook));
}

float hookedAxis(std::string_view name) {
  Input* in = liveInput();
  return in ? in->hookedAxis(name) : 0.0f;
}

}  // namespace eng
