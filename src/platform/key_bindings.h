#pragma once
// Which physical keys drive the engine's keys and axes on the desktop. Defaults are built in
// (arrows or WASD steer and drive, Space is the handbrake, C the camera, H the horn, L the
// lights, Esc back; "Tilt", the stand-in for a phone's sideways tilt, on the steering keys);
// a JSON file can change any of them:
//
//   {"keys": {"Space": ["Space", "B"]},
//    "axes": {"Horizontal": {"negative": ["Left", "A"], "positive": ["Right", "D"]}},
//    "gamepad": {"handbrake": ["a"], "camera": ["y"], "reverse": ["b"], "lights": ["x"]}}
//
// Shortcuts press a button of the screen by key, when that button is in reach (not under a
// popup): "hint" (H), "undo" (U, Backspace), "replay" (R) and "pause" (P) in the puzzle;
// "pause" (P), "restart" (R) in the driving HUD, whose camera is the engine key C. The file's
// "shortcuts" entry changes their keys: {"shortcuts": {"undo": ["Z"]}}. The desktop's own keys
// (F1 this list, F3 the frame figures, F11 or Alt+Enter full screen, Esc back, Enter the
// popup's button, Tab and the arrows the focus) are fixed.
//
// A gamepad steers with its left stick (the "Horizontal" axis and the tilt), drives with the
// right trigger ("Throttle") and brakes with the left ("Brake"); its buttons, by SDL's names
// ("a", "b", "x", "y", "start", "leftshoulder" ...), do the actions of the "gamepad" entry.
//
// Engine keys are named as in eng::Key ("Space", "Escape", "F3"); physical keys by their
// keyboard names ("Left", "A", "Return", "Keypad 4"), resolved by the front end. The file is
// the one named by setting "input.bindings", else "input_bindings.json" in the data dir.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input.h"

namespace platform {

struct KeyBindings {
  struct Axis {
    std::vector<std::string> negative, positive;
  };
  std::map<eng::Key, std::vector<std::string>> keys;  // engine key -> physical key names
  std::map<std::string, Axis> axes;                   // "Horizontal", "Vertical", "Tilt"
  // Gamepad action -> button names: "handbrake", "camera", "lights", "reverse".
  std::map<std::string, std::vector<std::string>> gamepad;

  // A shortcut: its keys, the buttons it presses (the first one in reach) and its line in the
  // help overlay.
  struct Shortcut {
    std::vector<std::string> keys;
    std::vector<std::string> buttons;
    std::string label;
  };
  std::map<std::string, Shortcut> shortcuts;  // "hint", "undo", "replay", "pause", "restart"

  static KeyBindings Defaults();
  // Applies a bindings text over these, entry by entry (an entry replaces that key's or axis'
  // list). A bad text changes nothing: returns a message naming `source` and the entry.
  std::string Apply(std::string_view jsonText, std::string_view source);
  // The defaults with the settings' or data dir's file applied. A missing default file is
  // fine; a missing named file or a bad one keeps the defaults and sets `message`.
  static KeyBindings Load(std::string* message = nullptr);

  static std::optional<eng::Key> KeyFromName(std::string_view name);
  static std::string_view KeyName(eng::Key key);
};

}  // namespace platform
