/*
 * Turns SDL events into the engine's input state and remembers, between events, what is physically
 * held. Handle sorts each event: pointers are converted to canvas units and queued, key and pad
 * button changes go through the binding tables to engine keys, and stick and trigger values are
 * only stored. UpdateAxes then reads the held keys and stored pad values once a frame and writes
 * the axes. Keyboard and pad presses meet in EngineKey, which releases an engine key only when
 * neither source still holds it. SetBindings fills the tables that keys and pad buttons depend on,
 * and SetView must be current for pointer positions to be right.
 */
#include "app/desktop/input_map.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/ui.h"

namespace desktop {

// Replaces the three binding tables and leaves held_, the pads and the ramped axis values as they
// are. A name SDL does not know is logged and dropped, so the other names in the same entry still
// bind.
void InputMapper::SetBindings(const platform::KeyBindings& b) {
  keyMap_.clear();
  axisMap_.clear();
  auto code = [](const std::string& name) {
    SDL_Keycode k = SDL_GetKeyFromName(name.c_str());
    if (k == SDLK_UNKNOWN)
      eng::Log::Warn("[Input] unknown key name '{}' in the key bindings", name);
    return k;
  };
  // The bindings list names per engine key, but events arrive with a key code, so the pairs are
  // turned round. The multimap lets one code drive several engine keys.
  for (auto& [key, names] : b.keys)
    for (auto& n : names)
      if (SDL_Keycode k = code(n); k != SDLK_UNKNOWN) keyMap_.emplace(k, key);
  padActions_.clear();
  for (auto& [action, buttons] : b.gamepad)
    for (auto& n : buttons) {
      SDL_GameControllerButton btn = SDL_GameControllerGetButtonFromString(n.c_str());
      if (btn == SDL_CONTROLLER_BUTTON_INVALID)
        eng::Log::Warn("[Input] unknown gamepad button '{}' in the key bindings", n);
      else
        padActions_.emplace(static_cast<int>(btn), action);
    }
  for (auto& [axis, keys] : b.axes) {
    for (auto& n : keys.negative)
      if (SDL_Keycode k = code(n); k != SDLK_UNKNOWN) axisMap_[axis].negative.insert(k);
    for (auto& n : keys.positive)
      if (SDL_Keycode k = code(n); k != SDLK_UNKNOWN) axisMap_[axis].positive.insert(k);
  }
}

// Gives a finger's pointer id, making one only when `allocate` is set. -1 means the finger is not
// tracked, as for a lift that arrives after ReleaseAll emptied the table, and Handle drops that
// event.
int InputMapper::FingerId(SDL_FingerID f, bool allocate) {
  auto it = fingers_.find(f);
  if (it != fingers_.end()) return it->second;
  if (!allocate) return -1;
  // Touches take the lowest free pointer id; the mouse, while held, keeps 0.
  for (int id = 0;; ++id) {
    // With the mouse up and fingers on 0 and 2, a new finger gets 1; with the mouse held and no
    // fingers down it gets 1 as well, since 0 is passed over.
    if (id == 0 && mouseDown_) continue;
    bool used = false;
    for (auto& [k, v] : fingers_) used = used || v == id;
    if (!used) return fingers_[f] = id;
  }
}

// ScreenToCanvas is given pixels counted from the view's corner, not the window's: with the origin
// at (100, 0), window pixel (150, 40) goes in as (50, 40).
glm::vec2 InputMapper::ToCanvas(glm::vec2 px) const {
  return eng::UI::ScreenToCanvas(px - viewOrigin_);
}

// Queues one event and keeps pressed_ in step. A move leaves pressed_ alone, so the pressed look
// stays with the handler first touched even when the pointer slides off it.
void InputMapper::Pointer(eng::PointerEvent::Type type, int id, glm::vec2 px, eng::InputState& in) {
  eng::PointerEvent ev;
  ev.type = type;
  ev.id = id;
  ev.position = ToCanvas(px);
  in.pointerEvents.push_back(ev);
  if (type == eng::PointerEvent::Type::Down) {
    pressed_[id] = eng::UI::HandlerAt(ev.position);
  } else if (type == eng::PointerEvent::Type::Up) {
    pressed_.erase(id);
  }
}

// True is also returned for input that changes nothing, such as a key repeat or an event from a
// pad that is not open. Window events return false even when they release everything.
bool InputMapper::Handle(const SDL_Event& e, eng::InputState& in) {
  using T = eng::PointerEvent::Type;
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Touches come as finger events too: leave out the mouse copies SDL makes of them.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      // Drops a press or lift that repeats the known state, such as the real lift after ReleaseAll
      // has already sent an Up.
      if (down == mouseDown_) return false;
      mouseDown_ = down;
      Pointer(down ? T::Down : T::Up, 0, {float(e.button.x), float(e.button.y)}, in);
      return true;
    }
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
      hover_ = ToCanvas({float(e.motion.x), float(e.motion.y)});
      hoverValid_ = true;
      // Like a finger, the mouse only drags while it is held.
      if (mouseDown_) Pointer(T::Move, 0, {float(e.motion.x), float(e.motion.y)}, in);
      return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // SDL gives touches as fractions of the window: (0.5, 0.25) in a 1280 x 720 window is pixel
      // (640, 180). Until SetView has given a size, the UI's screen size is used.
      glm::vec2 screen = windowSize_;
      if (screen.x <= 0.0f || screen.y <= 0.0f) screen = glm::vec2(eng::UI::ScreenSize());
      glm::vec2 px{e.tfinger.x * screen.x, e.tfinger.y * screen.y};
      int id = FingerId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
      if (id < 0) return false;
      T type = e.type == SDL_FINGERDOWN ? T::Down : e.type == SDL_FINGERUP ? T::Up : T::Move;
      Pointer(type, id, px, in);
      if (type == T::Up) fingers_.erase(e.tfinger.fingerId);
      return true;
    }
    case SDL_MOUSEWHEEL: {
      // The wheel and two-finger touchpad scrolls, into the scroll view under the mouse.
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return false;
      glm::vec2 notches{e.wheel.preciseX, e.wheel.preciseY};
      // The precise fields carry parts of a notch; the whole-notch fields serve when both of those
      // are zero.
      if (notches == glm::vec2(0.0f)) notches = {float(e.wheel.x), float(e.wheel.y)};
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      glm::vec2 at = ToCanvas({float(e.wheel.mouseX), float(e.wheel.mouseY)});
      eng::UI::WheelAt(at, notches);
      return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (e.key.repeat) return true;
      KeyChange(e.key.keysym.sym, e.type == SDL_KEYDOWN, in);
      return true;
    case SDL_CONTROLLERDEVICEADDED:
      // For this event `which` is a device index, for the other controller events an instance id.
      // pads_ is keyed by instance id, which PadAdded learns by opening the device.
      PadAdded(e.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      PadRemoved(e.cdevice.which, in);
      return true;
    case SDL_CONTROLLERAXISMOTION: {
      auto it = pads_.find(e.caxis.which);
      if (it == pads_.end() || e.caxis.axis >= SDL_CONTROLLER_AXIS_MAX) return true;
      const bool trigger = e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ||
                           e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
      float v = std::clamp(e.caxis.value / 32767.0f, trigger ? 0.0f : -1.0f, 1.0f);
      // A resting stick is never quite still: a small dead zone, then the full range.
      const float dead = trigger ? 0.05f : 0.15f;
      // Rescaled so that the value starts from 0 at the zone's edge instead of jumping: a stick at
      // 0.1 gives 0, at 0.575 it gives (0.575 - 0.15) / 0.85 = 0.5, and at -1 it stays -1.
      v = std::abs(v) < dead ? 0.0f : std::copysign((std::abs(v) - dead) / (1.0f - dead), v);
      it->second.axis[e.caxis.axis] = v;
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      PadButton(e.cbutton.which, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN, in);
      return true;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_LEAVE) hoverValid_ = false;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseAll(in);
      return false;
    default:
      return false;
  }
}

// held_ changes before EngineKey runs, because EngineKey asks KeyboardHolds what is still down.
// Codes bound to no engine key are recorded too, since UpdateAxes looks for the axis keys in
// held_.
void InputMapper::KeyChange(SDL_Keycode code, bool down, eng::InputState& in) {
  if (down) {
    if (!held_.insert(code).second) return;
  } else if (!held_.erase(code)) {
    return;
  }
  auto [b, e] = keyMap_.equal_range(code);
  for (auto it = b; it != e; ++it) EngineKey(it->second, down, in);
}

bool InputMapper::KeyboardHolds(eng::Key k) const {
  for (SDL_Keycode h : held_) {
    auto [hb, he] = keyMap_.equal_range(h);
    for (auto jt = hb; jt != he; ++jt)
      if (jt->second == k) return true;
  }
  return false;
}

void InputMapper::EngineKey(eng::Key k, bool down, eng::InputState& in) {
  if (down) {
    if (!in.keysHeld.count(k)) in.keysDown.insert(k);
    in.keysHeld.insert(k);
    return;
  }
  // Released only when no other key or button bound to it is still held.
  auto pad = padKeys_.find(k);
  // With two keyboard keys bound to one engine key, lifting the first changes nothing here and
  // lifting the second puts the key in keysUp.
  if (KeyboardHolds(k) || (pad != padKeys_.end() && pad->second > 0)) return;
  if (in.keysHeld.erase(k)) in.keysUp.insert(k);
}

void InputMapper::PadAdded(int deviceIndex) {
  SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
  if (!c) {
    eng::Log::Warn("[Input] gamepad {} does not open: {}", deviceIndex, SDL_GetError());
    return;
  }
  SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
  if (pads_.count(id)) {  // announced twice (present at start-up): keep the first handle
    SDL_GameControllerClose(c);
    return;
  }
  pads_[id].controller = c;
  const char* name = SDL_GameControllerName(c);
  eng::Log::Info("[Input] gamepad '{}' connected", name ? name : "?");
}

void InputMapper::PadRemoved(SDL_JoystickID id, eng::InputState& in) {
  auto it = pads_.find(id);
  if (it == pads_.end()) return;
  // Must run while the pad is still in pads_, or PadButton would return early and leave the engine
  // keys held. The loop walks a copy because PadButton erases from the set.
  for (int b : std::set<int>(it->second.buttons)) PadButton(id, b, false, in);
  SDL_GameControllerClose(it->second.controller);
  pads_.erase(it);
  eng::Log::Info("[Input] gamepad disconnected");
}

void InputMapper::CloseGamepads() {
  for (auto& [id, p] : pads_) SDL_GameControllerClose(p.controller);
  pads_.clear();
  padKeys_.clear();
}

void InputMapper::PadButton(SDL_JoystickID id, int button, bool down, eng::InputState& in) {
  auto it = pads_.find(id);
  if (it == pads_.end()) return;
  Pad& p = it->second;
  if (down ? !p.buttons.insert(button).second : !p.buttons.erase(button)) return;
  auto [b, e] = padActions_.equal_range(button);
  for (auto a = b; a != e; ++a) {
    eng::Key k = a->second == "handbrake" ? eng::Key::Space
                 : a->second == "camera"  ? eng::Key::C
                 : a->second == "lights"  ? eng::Key::L
                                          : eng::Key::Unknown;
    if (k == eng::Key::Unknown) continue;  // "reverse" is an axis (UpdateAxes)
    int& n = padKeys_[k];
    // Counts the buttons holding this key over all pads, before EngineKey reads the count. Two
    // pads on the handbrake make 2; the first lift leaves 1 and Space stays held, the second
    // leaves 0 and releases it.
    n = std::max(0, n + (down ? 1 : -1));
    EngineKey(k, down, in);
  }
}

void InputMapper::UpdateAxes(eng::InputState& in, float dt) {
  // Like a keyboard axis: 3 units a second towards the keys, snapping through zero on a
  // reversal, so steering by key is smooth but never sluggish.
  const float rate = 3.0f * std::max(dt, 0.0f);
  for (auto& [name, keys] : axisMap_) {
    float target = 0.0f;
    for (SDL_Keycode k : held_) {
      if (keys.negative.count(k)) target -= 1.0f;
      if (keys.positive.count(k)) target += 1.0f;
    }
    // Opposite keys cancel to 0, and two keys of one side still give no more than 1.
    target = std::clamp(target, -1.0f, 1.0f);
    float& v = keyAxes_[name];
    // At dt 0.1 the step is 0.3, so a held key reads 0.3, 0.6, 0.9, 1. Reversing from 0.9 restarts
    // at 0 and reads -0.3 in the same frame.
    if (target != 0.0f && v * target < 0.0f) v = 0.0f;
    if (v < target) v = std::min(target, v + rate);
    if (v > target) v = std::max(target, v - rate);
  }
  // The gamepads, beside the keys: whichever is pushed further wins.
  float stick = 0.0f, throttle = 0.0f, brake = 0.0f, reverse = 0.0f;
  for (auto& [id, p] : pads_) {
    const float x = p.axis[SDL_CONTROLLER_AXIS_LEFTX];
    if (std::abs(x) > std::abs(stick)) stick = x;
    throttle = std::max(throttle, p.axis[SDL_CONTROLLER_AXIS_TRIGGERRIGHT]);
    brake = std::max(brake, p.axis[SDL_CONTROLLER_AXIS_TRIGGERLEFT]);
    for (int b : p.buttons) {
      auto [ab, ae] = padActions_.equal_range(b);
      for (auto a = ab; a != ae; ++a)
        if (a->second == "reverse") reverse = 1.0f;
    }
  }
  // On a tie the first argument wins, which below is the keyboard's value.
  auto widest = [](float a, float b) { return std::abs(a) >= std::abs(b) ? a : b; };
  in.axes["Horizontal"] = widest(keyAxes_["Horizontal"], stick);
  in.axes["Vertical"] = keyAxes_["Vertical"];
  const float tilt = widest(keyAxes_["Tilt"], stick);
  in.axes["Tilt"] = tilt;
  in.acceleration.x = tilt;
  in.axes["Throttle"] = throttle;
  in.axes["Brake"] = brake;
  in.axes["Reverse"] = reverse;
}

// The key and button loops walk copies because the calls inside erase from the originals. The
// ramped key axes are not reset here; they run down to 0 in later UpdateAxes calls.
void InputMapper::ReleaseAll(eng::InputState& in) {
  auto keys = held_;
  for (SDL_Keycode k : keys) KeyChange(k, false, in);
  for (auto& [id, p] : pads_) {
    for (int b : std::set<int>(p.buttons)) PadButton(id, b, false, in);
    // A stick still pushed counts as centred until its next motion event.
    for (float& a : p.axis) a = 0.0f;
  }
  if (mouseDown_) {
    mouseDown_ = false;
    eng::PointerEvent ev;
    ev.type = eng::PointerEvent::Type::Up;
    ev.id = 0;
    ev.position = hover_;
    in.pointerEvents.push_back(ev);
  }
  for (auto& [f, id] : fingers_) {
    eng::PointerEvent ev;
    ev.type = eng::PointerEvent::Type::Up;
    ev.id = id;
    // No event carries a position here, so the engine's last one for this pointer is used, or the
    // canvas origin if it has none.
    auto it = in.pointerPosition.find(id);
    ev.position = it == in.pointerPosition.end() ? glm::vec2(0.0f) : it->second;
    in.pointerEvents.push_back(ev);
  }
  fingers_.clear();
  pressed_.clear();
}

// Leaves out presses that landed on no handler. A handler held by two pointers appears twice.
std::vector<const eng::PointerHandler*> InputMapper::Pressed() const {
  std::vector<const eng::PointerHandler*> out;
  for (auto& [id, h] : pressed_)
    if (h) out.push_back(h);
  return out;
}

}  // namespace desktop
