#pragma once
// Input for one frame. The desktop fills it from the mouse, touches and keys; the headless
// runner and tests fill the same structure. Game code reads it through Input.

#include <glm/glm.hpp>

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace eng {

enum class Key {
  Unknown,
  Up,
  Down,
  Left,
  Right,
  W,
  A,
  S,
  D,
  Space,
  Escape,
  Enter,
  C,
  H,
  L,
  R,
  P,
  F3,
  Backspace,
};

// A pointer (the mouse or one touch) event in canvas units: 1080 high and as wide as the
// screen's aspect asks (see eng::UI::CanvasSize), origin bottom left.
struct PointerEvent {
  enum class Type { Down, Move, Up };
  Type type = Type::Down;
  int id = 0;  // 0 the mouse or first touch
  glm::vec2 position{0.0f};
};

struct InputState {
  std::vector<PointerEvent> pointerEvents;  // this frame's, in order
  std::unordered_set<Key> keysHeld;
  std::unordered_set<Key> keysDown;             // pressed this frame
  std::unordered_set<Key> keysUp;               // released this frame
  std::unordered_map<std::string, float> axes;  // "Horizontal", "Vertical", -1..1
  glm::vec3 acceleration{0.0f, -1.0f, 0.0f};    // device tilt, in g
  // Where each pointer is and whether it is down, kept across frames by the engine.
  std::unordered_map<int, glm::vec2> pointerPosition;
  std::unordered_map<int, bool> pointerDown;
};

class Input {
 public:
  static bool GetKey(Key k);
  static bool GetKeyDown(Key k);
  static bool GetKeyUp(Key k);
  static float GetAxis(std::string_view name);
  static glm::vec3 acceleration();
  static bool pointerDown(int id = 0);
  static glm::vec2 pointerPosition(int id = 0);
  static const std::vector<PointerEvent>& pointerEvents();
  // Whether the back key (Esc, the system back button) was pressed this frame.
  static bool BackPressed() { return GetKeyDown(Key::Escape); }
};

}  // namespace eng
