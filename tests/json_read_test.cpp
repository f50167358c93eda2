#include "util/json_read.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
