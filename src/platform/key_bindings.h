#pragma once
// Which physical keys drive the engine's keys and axes on the desktop. Defaults are built in
// (arrows or WASD steer and drive, Space is the handbrake, C the camera, H the horn, Esc back);
// a JSON file can change any of them:
//
//   {"keys": {"Space": ["Space", "B"]},
//    "axes": {"Horizontal": {"negative": ["Left", "A"], "positive": ["Right", "D"]}}}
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
  std::map<std::string, Axis> axes;                   // "Horizontal", "Vertical"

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
