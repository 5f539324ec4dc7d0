#pragma once
// The input facility: named axes and buttons, keys, mouse, touches, cursor mode, and the on-screen
// joystick's axes. Devices reach it only through InputSource: each frame, before anything else runs,
// the subsystem clears the held state, lets every source write what is held now, and works out the
// edges (went down / went up this frame) against the previous frame.
#include <array>
#include <bitset>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Subsystem.h"
#include "engine/math/Types.h"

namespace eng {

class Runtime;

enum class Key {
  None,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Space, Return, Escape, Tab, Backspace,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  UpArrow, DownArrow, LeftArrow, RightArrow,
  // A game controller's buttons, as its layout names them (A at the bottom, Y at the top).
  GamepadA, GamepadB, GamepadX, GamepadY, GamepadStart, GamepadBack,
  GamepadUp, GamepadDown, GamepadLeft, GamepadRight, GamepadLeftShoulder, GamepadRightShoulder,
  Count
};
inline constexpr std::size_t kKeyCount = std::size_t(Key::Count);
// "W", "LeftShift", "UpArrow", "Alpha1", ...; nullopt for an unknown name.
std::optional<Key> keyFromName(std::string_view name);
const char* keyName(Key key);

enum class CursorLockMode { None, Locked, Confined };

enum class TouchPhase { Began, Moved, Stationary };

struct Touch {
  int fingerId = 0;
  Vec2 position{0.0f};       // screen pixels
  Vec2 deltaPosition{0.0f};  // movement since the last frame, pixels
  TouchPhase phase = TouchPhase::Began;
};

inline constexpr int kMouseButtons = 3;

// What is held at one moment. Sources write into it; the subsystem keeps the previous one for edges.
struct InputState {
  std::bitset<kKeyCount> keys;
  std::array<bool, kMouseButtons> mouse{};
  Vec2 mousePosition{0.0f};  // kept from frame to frame unless a source moves it
  Vec2 mouseDelta{0.0f};     // pixels moved this frame
  // Axis values fed directly (a gamepad, a scenario); they win over the keys behind the axis.
  std::map<std::string, float, std::less<>> axes;
  std::set<std::string, std::less<>> buttons;  // named buttons held directly
  std::map<std::string, float, std::less<>> joystick;  // on-screen joystick axes, -1..1
  std::vector<Touch> touches;  // fingers on the screen, in the order they went down
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  // Adds what this source holds now to `next` (already cleared of held input).
  virtual void poll(InputState& next) = 0;
};

// The source that scenarios and tests drive: whatever is held stays held until released.
class ScriptedInput : public InputSource {
 public:
  void poll(InputState& next) override;

  void holdKey(Key key, bool held = true);
  void holdMouse(int button, bool held = true);
  void holdButton(std::string_view name, bool held = true);
  void holdAxis(std::string_view name, float value);
  void releaseAxis(std::string_view name);
  void holdJoystick(std::string_view name, float value);
  void releaseJoystick(std::string_view name);
  void setMousePosition(Vec2 position) { mousePosition_ = position; }
  // The mouse moves by `perFrame` pixels every frame until this is set back to zero.
  void setMouseMovement(Vec2 perFrame) { mouseMovement_ = perFrame; }
  // Fingers held from the next frame on: each reports `position` on its first frame and then moves
  // by `perFrame` every frame, which is also the movement it reports.
  struct HeldTouch {
    int fingerId = 0;
    Vec2 position{0.0f};
    Vec2 perFrame{0.0f};
  };
  void holdTouches(std::vector<HeldTouch> touches);
  void releaseTouches() { touches_.clear(); }
  void releaseAll();

 private:
  std::bitset<kKeyCount> keys_;
  std::array<bool, kMouseButtons> mouse_{};
  std::set<std::string, std::less<>> buttons_;
  std::map<std::string, float, std::less<>> axes_;
  std::map<std::string, float, std::less<>> joystick_;
  std::optional<Vec2> mousePosition_;
  Vec2 mouseMovement_{0.0f};
  std::vector<HeldTouch> touches_;
};

// One global slot from axis name to axis value, read by the orbit camera rig. Whoever installs last
// owns it; an empty hook restores the default (Input::axis). A hook that refers to a component should
// hold a Ref, not a raw pointer: nothing uninstalls it when the component goes away.
using AxisHook = std::function<float(std::string_view)>;

class Input : public Subsystem {
 public:
  explicit Input(Runtime& runtime);
  ~Input() override;
  static Input* of(Runtime& runtime);

  // Sources are read in the order they were added; the scripted source comes first.
  void addSource(std::shared_ptr<InputSource> source);
  void removeSource(const InputSource* source);
  ScriptedInput& scripted() { return *scripted_; }

  void beginFrame() override;

  // Axes: "Horizontal" (arrows, A/D), "Vertical" (arrows, W/S), "Mouse X", "Mouse Y" (mouse
  // movement, 0.1 per pixel). axis() eases key-driven values toward the keys (3 units per second,
  // snapping to 0 on reversal); axisRaw() reads them as -1, 0 or 1. Values fed directly are read as
  // given by both. An unknown name logs one line (once per name) and reads 0.
  float axis(std::string_view name);
  float axisRaw(std::string_view name);
  bool hasAxis(std::string_view name) const;

  // Named buttons: "Jump" (Space, gamepad A), "Fire1" (mouse 0, left Control), "Fire2" (mouse 1,
  // left Alt), "Fire3" (mouse 2, left Shift), "Submit" (Return, gamepad A), "Cancel" (Escape,
  // gamepad B), or held directly. An unknown
  // name logs one line (once per name) and reads false.
  bool button(std::string_view name);
  bool buttonDown(std::string_view name);
  bool buttonUp(std::string_view name);
  bool hasButton(std::string_view name) const;

  bool key(Key k) const;
  bool keyDown(Key k) const;
  bool keyUp(Key k) const;
  bool anyKey() const;

  // Mouse buttons 0 (primary), 1 (secondary), 2 (middle); out of range reads false. The first finger
  // on the screen also holds button 0 and puts the mouse position where it is.
  bool mouseButton(int b) const;
  bool mouseButtonDown(int b) const;
  bool mouseButtonUp(int b) const;
  Vec2 mousePosition() const { return now_.mousePosition; }
  Vec2 mouseDelta() const { return now_.mouseDelta; }

  std::size_t touchCount() const { return now_.touches.size(); }
  // A copy of touch i; an out-of-range index reads as an empty touch.
  Touch touch(std::size_t i) const;
  const std::vector<Touch>& touches() const { return now_.touches; }

  CursorLockMode cursorLockMode() const { return lockMode_; }
  void setCursorLockMode(CursorLockMode mode) { lockMode_ = mode; }
  bool cursorVisible() const { return cursorVisible_; }
  void setCursorVisible(bool visible) { cursorVisible_ = visible; }

  // The on-screen joystick's axes by name, -1..1; a name nobody feeds reads 0 (centred).
  float joystickAxis(std::string_view name) const;

  // While fed (counted: two joysticks may feed one axis), a deflected joystick axis of that name is
  // read as the input axis of the same name, unless a source feeds that axis itself.
  void feedAxisFromJoystick(const std::string& name, bool on);

  void setAxisHook(AxisHook hook) { hook_ = std::move(hook); }
  bool hasAxisHook() const { return bool(hook_); }
  // The hook's answer, or Input::axis without one.
  float hookedAxis(std::string_view name);

  const InputState& state() const { return now_; }

 private:
  struct ButtonBinding {
    Key key;
    Key altKey;
    int mouse;  // -1: none
  };
  bool keyAxis(std::string_view name, float& raw) const;
  bool buttonHeld(const InputState& s, std::string_view name) const;
  bool knownButton(std::string_view name);
  bool knownAxis(std::string_view name);
  void warnOnce(std::set<std::string, std::less<>>& seen, std::string_view kind, std::string_view name);

  Runtime& runtime_;
  std::shared_ptr<ScriptedInput> scripted_;
  std::vector<std::shared_ptr<InputSource>> sources_;
  InputState prev_;
  InputState now_;
  std::map<std::string, float, std::less<>> smoothed_;  // eased key-driven axes
  std::set<std::string, std::less<>> warnedAxes_;
  std::set<std::string, std::less<>> warnedButtons_;
  CursorLockMode lockMode_ = CursorLockMode::None;
  bool cursorVisible_ = true;
  AxisHook hook_;
  std::map<std::string, int, std::less<>> fedAxes_;
};

// The live runtime's input (Runtime::current()); these read 0/false when there is none.
float joystickAxis(std::string_view name);
void setAxisHook(AxisHook hook);
float hookedAxis(std::string_view name);

}  // namespace eng
