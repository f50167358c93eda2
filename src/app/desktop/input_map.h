#pragma once
// Mouse, touches, keys and gamepads from SDL into the engine's input for the next frame.
// Pointers become eng::PointerEvent in canvas units, so every press goes through the engine's one
// hit path; keys go through the key bindings to the engine's keys and the "Horizontal",
// "Vertical" and "Tilt" axes. Gamepads (SDL game controllers, opened as they are plugged in and
// closed when pulled out) add their left stick to "Horizontal" and the tilt, the right trigger
// as "Throttle", the left as "Brake", and their buttons' actions (see key_bindings.h). The tilt
// stand-in (the device's sideways acceleration) is the "Tilt" axis.

#include <SDL.h>

#include <glm/glm.hpp>

#include <map>
#include <set>
#include <vector>

#include "engine/input.h"
#include "platform/key_bindings.h"

namespace eng {
class PointerHandler;
}

namespace desktop {

class InputMapper {
 public:
  void SetBindings(const platform::KeyBindings& b);

  // Turns one SDL event into engine input. Returns true when the event was input.
  bool Handle(const SDL_Event& e, eng::InputState& in);
  // Once a frame, before the engine steps: axes follow the held keys (ramping like a
  // keyboard axis does) over `dt` seconds.
  void UpdateAxes(eng::InputState& in, float dt);
  // Lets go of every key and pointer (the window lost focus).
  void ReleaseAll(eng::InputState& in);

  // Gamepads open now.
  int gamepads() const { return static_cast<int>(pads_.size()); }
  // Closes every gamepad (before the controller system stops).
  void CloseGamepads();

  // The handlers a pointer is holding now, for the pressed look.
  std::vector<const eng::PointerHandler*> Pressed() const;
  // The letterboxed view inside the window (pixels, top-left origin): pointers are mapped to
  // the canvas through it.
  void SetView(glm::vec2 origin, glm::vec2 windowSize) {
    viewOrigin_ = origin;
    windowSize_ = windowSize;
  }
  // A window pixel in canvas units.
  glm::vec2 ToCanvas(glm::vec2 windowPx) const;
  // Where the mouse hovers, in canvas units (false when it is outside the window).
  bool Hover(glm::vec2* canvas) const {
    *canvas = hover_;
    return hoverValid_;
  }

 private:
  void Pointer(eng::PointerEvent::Type type, int id, glm::vec2 windowPx, eng::InputState& in);
  void KeyChange(SDL_Keycode code, bool down, eng::InputState& in);
  int FingerId(SDL_FingerID f, bool allocate);
  void PadAdded(int deviceIndex);
  void PadRemoved(SDL_JoystickID id, eng::InputState& in);
  void PadButton(SDL_JoystickID id, int button, bool down, eng::InputState& in);
  void EngineKey(eng::Key k, bool down, eng::InputState& in);
  bool KeyboardHolds(eng::Key k) const;

  struct Pad {
    SDL_GameController* controller = nullptr;
    float axis[SDL_CONTROLLER_AXIS_MAX] = {};
    std::set<int> buttons;
  };
  std::map<SDL_JoystickID, Pad> pads_;
  std::multimap<int, std::string> padActions_;  // button -> action
  std::map<eng::Key, int> padKeys_;             // engine key -> pad buttons holding it
  std::map<std::string, float> keyAxes_;        // the keys' part of each axis (ramped)

  std::multimap<SDL_Keycode, eng::Key> keyMap_;
  struct AxisKeys {
    std::set<SDL_Keycode> negative, positive;
  };
  std::map<std::string, AxisKeys> axisMap_;
  std::set<SDL_Keycode> held_;
  std::map<SDL_FingerID, int> fingers_;
  std::map<int, const eng::PointerHandler*> pressed_;  // pointer id -> handler at its press
  bool mouseDown_ = false;
  glm::vec2 hover_{0.0f};
  bool hoverValid_ = false;
  glm::vec2 viewOrigin_{0.0f};
  glm::vec2 windowSize_{0.0f};
};

}  // namespace desktop
