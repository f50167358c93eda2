// The settings file: nested objects give dotted keys; a bad file changes nothing and says which
// file and where.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/settings.h"
#include "support/temp_dir.h"

namespace {

using platform::Settings;

class SettingsFile : public ::testing::Test {
 protected:
  // Settings are static and shared by the whole test program, so keys loaded here must not stay
  // behind for the next test.
  void TearDown() override { Settings::Clear(); }
  std::string Write(const std::string& text) {
    std::string path = dir.File("settings.json");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // LoadFile opens it. Each call replaces the former text.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  test_support::TempDir dir;
};

TEST_F(SettingsFile, NestedObjectsGiveDottedKeys) {
  std::string path = Write(R"({"ads":{"rewarded":{"fill":1,"on":true}},"remote.url":"x",)"
                           R"("list":[1,{"a":2}]})");
  ASSERT_EQ(Settings::LoadFile(path), "");
  EXPECT_EQ(Settings::GetNumber("ads.rewarded.fill"), 1.0);
  EXPECT_TRUE(Settings::GetBool("ads.rewarded.on"));
  EXPECT_EQ(Settings::GetString("remote.url"), "x");
  // Arrays are not flattened: the list is kept as JSON text under its own key, and the object
  // inside it gives no dotted key.
  EXPECT_EQ(Settings::GetString("list"), R"([1,{"a":2}])");
}

TEST_F(SettingsFile, ABadFileChangesNothingAndSaysWhere) {
  using namespace std::string_literals;
  // Depth 64 is allowed, so the 65th brace is refused, at column 65. In the second case one level
  // is already open in the 5 characters before the run, which puts level 65 at column 5 + 64 = 69.
  // The NUL follows 7 characters, hence column 8.
  struct Case {
    std::string text;
    std::string says;  // after "settings file PATH: "
  } cases[] = {
      // 100,000 levels deep: refused before anything walks it (the walk would run out of stack).
      {std::string(100000, '{'), "line 1, column 65: nested deeper than 64 levels"},
      {"{\"a\":" + std::string(100000, '{'), "line 1, column 69: nested deeper than 64 levels"},
      {std::string(100000, '[') + std::string(100000, ']'),
       "line 1, column 65: nested deeper than 64 levels"},
      {"{\"a\":1}\0{{{{"s, "line 1, column 8: a NUL byte is not allowed in a JSON text"},
      {"{\"a\":1}\n{\"b\":2}", "line 2, column 1: syntax error"},
      {"{\n  \"a\": 1,\n}", "line 3, column 1: syntax error"},
      {"[1]", "must hold a JSON object"},
  };
  for (const Case& c : cases) {
    Settings::Clear();
    // A key set beforehand shows that a failed load does not clear the store, and the absence of
    // "a" shows that it does not apply half a file.
    Settings::Set("kept", "yes");
    std::string path = Write(c.text);
    std::string err = Settings::LoadFile(path);
    // rfind with position 0 tests for a prefix, so the parser's further wording is free to vary.
    // The printed error is cut to 200 characters.
    EXPECT_EQ(err.rfind("settings file " + path + ": " + c.says, 0), 0u) << err.substr(0, 200);
    EXPECT_EQ(Settings::GetString("kept"), "yes");
    EXPECT_FALSE(Settings::Has("a"));
  }
  EXPECT_EQ(Settings::LoadFile(dir.File("none.json")),
            "settings file " + dir.File("none.json") + ": cannot be read");
  // The text form reads the same way and names its source.
  EXPECT_EQ(Settings::LoadText("{\"a\":\n[}", "given"),
            "settings file given: line 2, column 2: syntax error while parsing value - "
            "unexpected '}'; expected '[', '{', or a literal");
  EXPECT_EQ(Settings::LoadText("{\"a\":{\"b\":2}}", "given"), "");
  EXPECT_EQ(Settings::GetNumber("a.b"), 2.0);
}

}  // namespace
