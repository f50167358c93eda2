// Key bindings: the built-in keys, a file that changes some of them, and bad files that
// change nothing and say why.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/paths.h"
#include "platform/key_bindings.h"
#include "platform/settings.h"

namespace {

using eng::Key;
using platform::KeyBindings;

TEST(KeyBindings, DefaultsSteerWithArrowsOrWasd) {
  KeyBindings b = KeyBindings::Defaults();
  EXPECT_EQ(b.axes["Horizontal"].negative, (std::vector<std::string>{"Left", "A"}));
  EXPECT_EQ(b.axes["Vertical"].positive, (std::vector<std::string>{"Up", "W"}));
  EXPECT_EQ(b.keys[Key::Space], std::vector<std::string>{"Space"});
  EXPECT_EQ(b.keys[Key::C], std::vector<std::string>{"C"});
  EXPECT_EQ(b.keys[Key::H], std::vector<std::string>{"H"});
  EXPECT_EQ(b.keys[Key::Escape], (std::vector<std::string>{"Escape", "AC Back"}));
  for (Key k : {Key::Up, Key::F3, Key::Backspace, Key::Enter})
    EXPECT_EQ(KeyBindings::KeyFromName(KeyBindings::KeyName(k)), k);
}

TEST(KeyBindings, AFileReplacesOnlyTheEntriesItNames) {
  KeyBindings b = KeyBindings::Defaults();
  ASSERT_EQ(b.Apply(R"({"keys": {"Space": ["B", "Right Shift"]},
                        "axes": {"Vertical": {"negative": ["S"], "positive": ["W"]}}})",
                    "keys.json"),
            "");
  EXPECT_EQ(b.keys[Key::Space], (std::vector<std::string>{"B", "Right Shift"}));
  EXPECT_EQ(b.axes["Vertical"].negative, std::vector<std::string>{"S"});
  EXPECT_EQ(b.axes["Horizontal"].negative, (std::vector<std::string>{"Left", "A"}));
  EXPECT_EQ(b.keys[Key::C], std::vector<std::string>{"C"});
}

TEST(KeyBindings, BadTextsChangeNothingAndNameTheEntry) {
  using namespace std::string_literals;
  const struct {
    std::string text;
    const char* says;
  } cases[] = {
      {"not json", "not valid JSON: line 1, column 2"},
      {R"({"keys": {"Space": ["B"]}})"
       "\0"
       R"({"keys": {"Space": 5}})"s,
       "not valid JSON: line 1, column 27: a NUL byte"},
      {"{\"keys\": {}}\n}", "not valid JSON: line 2, column 1"},
      {std::string(100000, '[') + std::string(100000, ']'), "line 1, column 65: nested deeper"},
      {"[1]", "expected a JSON object"},
      {R"({"buttons": {}})", "unknown entry 'buttons'"},
      {R"({"keys": {"Space": ["B"], "Jump": ["J"]}})", "keys.Jump: unknown key"},
      {R"({"keys": {"Space": "B"}})", "keys.Space: expected a list of key names"},
      {R"({"keys": {"Space": [""]}})", "keys.Space: expected a list of key names"},
      {R"({"axes": {"Sideways": {"negative": [], "positive": []}}})",
       "axes.Sideways: unknown axis"},
      {R"({"axes": {"Horizontal": {"negative": ["A"]}}})", "axes.Horizontal: expected"},
      {R"({"axes": {"Horizontal": {"negative": ["A"], "positive": [3]}}})",
       "axes.Horizontal.positive: expected a list"},
      {R"({"gamepad": {"handbrake": ["x"], "jump": ["a"]}})", "gamepad.jump: unknown action"},
      {R"({"gamepad": {"camera": "y"}})", "gamepad.camera: expected a list"},
  };
  for (auto& c : cases) {
    KeyBindings b = KeyBindings::Defaults();
    std::string err = b.Apply(c.text, "my-keys.json");
    EXPECT_NE(err.find("my-keys.json"), std::string::npos) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << c.text << " -> " << err;
    EXPECT_EQ(b.keys, KeyBindings::Defaults().keys) << c.text;  // nothing half-applied
    EXPECT_EQ(b.axes["Horizontal"].positive, KeyBindings::Defaults().axes["Horizontal"].positive);
    EXPECT_EQ(b.gamepad, KeyBindings::Defaults().gamepad) << c.text;
  }
}

TEST(KeyBindings, GamepadActionsAndTheTiltAxisRebindEntryByEntry) {
  KeyBindings b = KeyBindings::Defaults();
  EXPECT_EQ(b.gamepad["handbrake"], (std::vector<std::string>{"a"}));
  EXPECT_EQ(b.axes["Tilt"].negative, b.axes["Horizontal"].negative);  // tilt on the steer keys
  std::string err = b.Apply(
      R"({"gamepad": {"handbrake": ["rightshoulder", "a"]},
          "axes": {"Tilt": {"negative": ["Q"], "positive": ["E"]}}})",
      "pad.json");
  EXPECT_EQ(err, "");
  EXPECT_EQ(b.gamepad["handbrake"], (std::vector<std::string>{"rightshoulder", "a"}));
  EXPECT_EQ(b.gamepad["camera"], (std::vector<std::string>{"y"}));  // untouched
  EXPECT_EQ(b.axes["Tilt"].positive, (std::vector<std::string>{"E"}));
  EXPECT_EQ(b.axes["Horizontal"].positive, KeyBindings::Defaults().axes["Horizontal"].positive);
}

TEST(KeyBindings, ShortcutsRebindTheirKeysAndKeepTheirButtons) {
  KeyBindings b = KeyBindings::Defaults();
  ASSERT_EQ(b.shortcuts.count("hint"), 1u);
  EXPECT_EQ(b.shortcuts["hint"].keys, std::vector<std::string>{"H"});
  EXPECT_EQ(b.shortcuts["pause"].buttons, (std::vector<std::string>{"OnEventPause:true", "Pause"}));
  ASSERT_EQ(b.Apply(R"({"shortcuts": {"undo": ["Z", "Backspace"]}})", "keys.json"), "");
  EXPECT_EQ(b.shortcuts["undo"].keys, (std::vector<std::string>{"Z", "Backspace"}));
  EXPECT_EQ(b.shortcuts["undo"].buttons, std::vector<std::string>{"OnEventUndo"});
  EXPECT_EQ(b.shortcuts["hint"].keys, std::vector<std::string>{"H"});
  // An unknown shortcut or a bad list changes nothing and says which entry.
  for (const char* text : {R"({"shortcuts": {"jump": ["J"]}})", R"({"shortcuts": {"hint": "H"}})",
                           R"({"shortcuts": {"hint": [""]}})", R"({"shortcuts": []})"}) {
    KeyBindings c = b;
    std::string err = c.Apply(text, "keys.json");
    EXPECT_NE(err.find("keys.json"), std::string::npos) << text;
    EXPECT_NE(err.find("shortcuts"), std::string::npos) << text << ": " << err;
    EXPECT_EQ(c.shortcuts["undo"].keys, b.shortcuts["undo"].keys) << text;
    EXPECT_EQ(c.shortcuts["hint"].keys, b.shortcuts["hint"].keys) << text;
  }
}

TEST(KeyBindings, AHugeEntryNameIsQuotedShortened) {
  for (const char* section : {"keys", "axes", "huge"}) {
    std::string name(1 << 20, 'Q');
    std::string text = section == std::string("huge")
                           ? "{\"" + name + "\": {}}"
                           : "{\"" + std::string(section) + "\": {\"" + name + "\": []}}";
    KeyBindings b = KeyBindings::Defaults();
    std::string err = b.Apply(text, "k.json");
    EXPECT_NE(err.find("more bytes"), std::string::npos) << err.substr(0, 200);
    EXPECT_LT(err.size(), 300u) << section;
  }
}

TEST(KeyBindings, LoadTakesTheSettingsFileOrTheDataDirFile) {
  std::string dir = eng::MakeTempDataDir();
  std::string saved = eng::DataDir();
  eng::SetDataDir(dir);
  std::string msg;
  // Nothing there: the defaults, quietly.
  EXPECT_EQ(KeyBindings::Load(&msg).keys, KeyBindings::Defaults().keys);
  EXPECT_EQ(msg, "");
  std::ofstream(dir + "/input_bindings.json") << R"({"keys": {"H": ["J"]}})";
  EXPECT_EQ(KeyBindings::Load(&msg).keys[Key::H], std::vector<std::string>{"J"});
  // The settings' file wins; a broken one keeps the defaults and says so.
  std::ofstream(dir + "/other.json") << R"({"keys": {"H": ["K"]}})";
  platform::Settings::Set("input.bindings", dir + "/other.json");
  EXPECT_EQ(KeyBindings::Load(&msg).keys[Key::H], std::vector<std::string>{"K"});
  std::ofstream(dir + "/other.json") << "{oops";
  KeyBindings b = KeyBindings::Load(&msg);
  EXPECT_EQ(b.keys[Key::H], std::vector<std::string>{"H"});
  EXPECT_NE(msg.find("other.json"), std::string::npos) << msg;
  platform::Settings::Set("input.bindings", dir + "/missing.json");
  msg.clear();
  KeyBindings::Load(&msg);
  EXPECT_NE(msg.find("cannot read"), std::string::npos) << msg;
  platform::Settings::Erase("input.bindings");
  eng::SetDataDir(saved);
}

}  // namespace
