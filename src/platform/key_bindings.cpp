#include "platform/key_bindings.h"

#include <nlohmann/json.hpp>

#include <array>
#include <fstream>
#include <sstream>
#include <utility>

#include "engine/paths.h"
#include "platform/settings.h"
#include "util/json_read.h"

namespace platform {
namespace {

using eng::Key;

constexpr std::array<std::pair<Key, std::string_view>, 18> kNames{{
    {Key::Up, "Up"},
    {Key::Down, "Down"},
    {Key::Left, "Left"},
    {Key::Right, "Right"},
    {Key::W, "W"},
    {Key::A, "A"},
    {Key::S, "S"},
    {Key::D, "D"},
    {Key::Space, "Space"},
    {Key::Escape, "Escape"},
    {Key::Enter, "Enter"},
    {Key::C, "C"},
    {Key::H, "H"},
    {Key::L, "L"},
    {Key::R, "R"},
    {Key::P, "P"},
    {Key::F3, "F3"},
    {Key::Backspace, "Backspace"},
}};

// A list of key names, or a message.
std::string ReadNames(const nlohmann::json& j, const std::string& where,
                      std::vector<std::string>& out) {
  if (!j.is_array()) return where + ": expected a list of key names";
  out.clear();
  for (auto& n : j) {
    if (!n.is_string() || n.get<std::string>().empty())
      return where + ": expected a list of key names";
    out.push_back(n.get<std::string>());
  }
  return {};
}

std::string ReadFile(const std::string& path, std::string* text) {
  std::ifstream f(path);
  if (!f) return "cannot read '" + path + "'";
  std::stringstream ss;
  ss << f.rdbuf();
  *text = ss.str();
  return {};
}

}  // namespace

std::optional<Key> KeyBindings::KeyFromName(std::string_view name) {
  for (auto& [k, n] : kNames)
    if (n == name) return k;
  return std::nullopt;
}

std::string_view KeyBindings::KeyName(Key key) {
  for (auto& [k, n] : kNames)
    if (k == key) return n;
  return "Unknown";
}

KeyBindings KeyBindings::Defaults() {
  KeyBindings b;
  // Every engine key on its own key, Esc also on the system back key, Enter on both returns.
  for (auto& [k, n] : kNames) b.keys[k] = {std::string(n)};
  b.keys[Key::Escape] = {"Escape", "AC Back"};
  b.keys[Key::Enter] = {"Return", "Keypad Enter"};
  b.axes["Horizontal"] = {{"Left", "A"}, {"Right", "D"}};
  b.axes["Vertical"] = {{"Down", "S"}, {"Up", "W"}};
  b.axes["Tilt"] = {{"Left", "A"}, {"Right", "D"}};
  b.gamepad = {{"handbrake", {"a"}}, {"camera", {"y"}}, {"reverse", {"b"}}, {"lights", {"x"}}};
  b.shortcuts = {
      {"hint", {{"H"}, {"OnEventHint"}, "hint (puzzle)"}},
      {"undo", {{"U", "Backspace"}, {"OnEventUndo"}, "undo (puzzle)"}},
      {"replay", {{"R"}, {"OnEventReplay"}, "replay the level (puzzle)"}},
      {"pause", {{"P"}, {"OnEventPause:true", "Pause"}, "pause"}},
      {"restart", {{"R"}, {"Restart", "LevelEndRestartButton"}, "restart the level (driving)"}},
  };
  return b;
}

std::string KeyBindings::Apply(std::string_view jsonText, std::string_view source) {
  const std::string src(source);
  std::string why;
  nlohmann::json j = util::ParseJson(jsonText, &why);
  if (j.is_discarded()) return "key bindings '" + src + "': not valid JSON: " + why;
  if (!j.is_object()) return "key bindings '" + src + "': expected a JSON object";
  KeyBindings next = *this;
  for (auto& [section, body] : j.items()) {
    if (section != "keys" && section != "axes" && section != "gamepad" && section != "shortcuts")
      return "key bindings '" + src + "': unknown entry '" + util::Clip(section) +
             "' (keys, axes, gamepad, shortcuts)";
    if (!body.is_object()) return "key bindings '" + src + "': '" + section + "' must be an object";
    for (auto& [name, v] : body.items()) {
      const std::string where = "key bindings '" + src + "' " + section + "." + util::Clip(name);
      if (section == "keys") {
        auto key = KeyFromName(name);
        if (!key) return where + ": unknown key";
        if (auto e = ReadNames(v, where, next.keys[*key]); !e.empty()) return e;
        continue;
      }
      if (section == "shortcuts") {
        auto it = next.shortcuts.find(name);
        if (it == next.shortcuts.end())
          return where + ": unknown shortcut (hint, undo, replay, pause, restart)";
        if (auto e = ReadNames(v, where, it->second.keys); !e.empty()) return e;
        continue;
      }
      if (section == "gamepad") {
        if (name != "handbrake" && name != "camera" && name != "lights" && name != "reverse")
          return where + ": unknown action (handbrake, camera, lights, reverse)";
        if (auto e = ReadNames(v, where, next.gamepad[name]); !e.empty()) return e;
        continue;
      }
      if (name != "Horizontal" && name != "Vertical" && name != "Tilt")
        return where + ": unknown axis";
      if (!v.is_object() || !v.contains("negative") || !v.contains("positive"))
        return where + ": expected {\"negative\": [...], \"positive\": [...]}";
      Axis a;
      if (auto e = ReadNames(v["negative"], where + ".negative", a.negative); !e.empty()) return e;
      if (auto e = ReadNames(v["positive"], where + ".positive", a.positive); !e.empty()) return e;
      next.axes[name] = std::move(a);
    }
  }
  *this = std::move(next);
  return {};
}

KeyBindings KeyBindings::Load(std::string* message) {
  KeyBindings b = Defaults();
  std::string path = Settings::GetString("input.bindings");
  bool named = !path.empty();
  if (!named) {
    if (eng::DataDir().empty()) return b;
    path = eng::DataPath("input_bindings.json");
    if (path.empty() || !std::ifstream(path)) return b;
  }
  std::string text;
  std::string err = ReadFile(path, &text);
  if (err.empty()) err = b.Apply(text, path);
  if (!err.empty() && message) *message = err + "; using the built-in keys";
  return b;
}

}  // namespace platform
