#include "util/json_read.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace {

struct BadCase {
  const char* label;
  std::string text;
  const char* where;  // expected "line L, column C" prefix
  const char* says;   // a part of the reason
};

TEST(JsonRead, RefusesWhatTheGrammarAlonePasses) {
  const BadCase cases[] = {
      {"nul then garbage", std::string("{\"packs\":[]}\0{{{{", 17), "line 1, column 13", "NUL"},
      {"trailing text", "{\"a\":1}\n  x", "line 2, column 3", "syntax error"},
      {"too deep", std::string(65, '[') + std::string(65, ']'), "line 1, column 65", "deeper"},
      {"not json", "{\n\"a\": tru }", "line 2, column", "invalid literal"},
      {"empty", "", "line 1, column 1", "syntax error"},
      // The library reports a number too large for a double as another kind of error.
      {"number overflow", "{\"a\":\n 1e999}", "line 2, column", "number overflow"},
      {"bad UTF-8", "[\"\xff\"]", "line 1, column", "UTF-8"},
  };
  for (const BadCase& c : cases) {
    std::string err;
    auto j = util::ParseJson(c.text, &err);
    EXPECT_TRUE(j.is_discarded()) << c.label;
    EXPECT_EQ(err.rfind(c.where, 0), 0u) << c.label << ": " << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << c.label << ": " << err;
  }
}

TEST(JsonRead, AcceptsDeepEnoughAndBracketsInsideStrings) {
  std::string err;
  auto deep = util::ParseJson(std::string(64, '[') + std::string(64, ']'), &err);
  EXPECT_FALSE(deep.is_discarded()) << err;
  // Brackets and escaped quotes inside strings do not count as nesting.
  auto j = util::ParseJson(R"({"s":"[[[[\"{{{{", "n": 2})"
                           "\n",
                           &err, 2);
  ASSERT_FALSE(j.is_discarded()) << err;
  EXPECT_EQ(j["n"], 2);
  EXPECT_TRUE(err.empty());
}

TEST(JsonRead, DeepNestingIsRefusedWithoutRecursion) {
  // Far past what a recursive walk could survive; the scan refuses it at the limit.
  std::string text(200000, '{');
  std::string err;
  EXPECT_TRUE(util::ParseJson(text, &err).is_discarded());
  EXPECT_NE(err.find("deeper than 64"), std::string::npos) << err;
}

TEST(JsonRead, ClipKeepsMessagesShort) {
  EXPECT_EQ(util::Clip("short"), "short");
  std::string big(10'000'000, 'x');
  std::string c = util::Clip(big, 20);
  EXPECT_LT(c.size(), 60u);
  EXPECT_NE(c.find("9999980 more bytes"), std::string::npos) << c;
}

TEST(JsonRead, ErrorsQuoteOnlyABoundedPartOfTheText) {
  // An unterminated 1 MB string: the library quotes the whole token it read.
  std::string text = "{\"a\":\"" + std::string(1 << 20, 'x');
  std::string err;
  EXPECT_TRUE(util::ParseJson(text, &err).is_discarded());
  EXPECT_EQ(err.rfind("line 1, column", 0), 0u) << err.substr(0, 200);
  EXPECT_LT(err.size(), 300u);
}

TEST(JsonRead, ClipNeverSplitsAUtf8Sequence) {
  std::string s =
      "ab\xc3\xa9"
      "cd";  // "ab", e-acute in two bytes, "cd"
  EXPECT_EQ(util::Clip(s, 3).substr(0, 3), "ab.");
  EXPECT_EQ(util::Clip(s, 4).substr(0, 4), "ab\xc3\xa9");
}

TEST(JsonRead, AFileNamesItselfInEveryError) {
  test_support::TempDir dir;
  const std::string good = dir.File("good.json"), bad = dir.File("bad.json");
  std::ofstream(good) << "{\"a\": [1, 2]}\n";
  std::ofstream(bad) << "{\"a\":\n  [1, 2}";
  std::string err = "stale";
  auto j = util::ParseJsonFile(good, &err);
  ASSERT_FALSE(j.is_discarded()) << err;
  EXPECT_EQ(j["a"][1], 2);
  EXPECT_TRUE(err.empty());

  EXPECT_TRUE(util::ParseJsonFile(bad, &err).is_discarded());
  EXPECT_EQ(err.rfind(bad + ": line 2, column 8: ", 0), 0u) << err;
  EXPECT_TRUE(util::ParseJsonFile(dir.File("none.json"), &err).is_discarded());
  EXPECT_EQ(err, dir.File("none.json") + ": cannot be read");
  EXPECT_TRUE(util::ParseJsonFile(dir.path, &err).is_discarded());
  EXPECT_EQ(err.rfind(dir.path + ": cannot be read", 0), 0u) << err;
  EXPECT_TRUE(util::ParseJsonFile(good, &err, util::kMaxJsonDepth, 4).is_discarded());
  EXPECT_NE(err.find("more than the 4"), std::string::npos) << err;
}

TEST(JsonRead, CheckJsonTextGivesTheSameLimitsToAReaderOfItsOwn) {
  EXPECT_EQ(util::CheckJsonText("{\"a\":[[1]]}"), "");
  EXPECT_EQ(util::CheckJsonText("{\"a\":[[1]]}", 2),
            "line 1, column 7: nested deeper than 2 levels");
  EXPECT_EQ(util::CheckJsonText(std::string("{\n\0", 3)),
            "line 2, column 1: a NUL byte is not allowed in a JSON text");
}

}  // namespace
