// The remote configuration record: built-in values, the field table, and parsing remote text
// (missing, unknown, wrong-kind and garbage members).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "state/server_game_data.h"

namespace {

// A record in which every field differs from its built-in value.
ServerGameData AllChanged() {
  ServerGameData d;
  for (const RemoteField& f : ServerGameData::Fields()) {
    switch (f.kind) {
      case RemoteFieldKind::Int:
        d.*(f.i) += 7;
        break;
      case RemoteFieldKind::Float:
        // The added 0.25 matters for fields that are 0, which a factor alone would leave as they
        // are: 0.0 becomes 0.25, and 4.0 becomes 6.25.
        d.*(f.f) = d.*(f.f) * 1.5f + 0.25f;
        break;
      case RemoteFieldKind::Text:
        d.*(f.s) = "quote \" and \\ and \xC3\xA9";
        break;
    }
  }
  return d;
}

// The two records have different jobs: current supplies the value kept for a member of the wrong
// kind, and out receives the result, or stays as it was when the text is refused.
ServerGameData::ParseResult ParseOnto(const std::string& text, const ServerGameData& current,
                                      ServerGameData& out) {
  return ServerGameData::Parse(text, current, out);
}

}  // namespace

TEST(ServerGameData, BuiltInValues) {
  const ServerGameData d;
  // A sample from every group, read straight from the record's members.
  EXPECT_EQ(d.MCS_OnOff, 1);
  EXPECT_EQ(d.Play_DL, 0);
  EXPECT_EQ(d.MCS_Skip_RewardAdTimer, 7);
  EXPECT_EQ(d.RwdCar_MM_From_CS_PanelOnOff, 0);
  EXPECT_EQ(d.RwdCar_MM_From_H_PanelOnOff, 1);
  EXPECT_EQ(d.GM_QRV, 0);
  EXPECT_EQ(d.IntAdsOffDuringTest, 1);
  EXPECT_FLOAT_EQ(d.TimeOfIntAdLoading, 4.0f);
  EXPECT_EQ(d.LvlEndRestartBtn_Int, 1);
  EXPECT_EQ(d.TDReturnBtn_Int, 0);
  EXPECT_EQ(d.ShowBanner, 0);
  EXPECT_EQ(d.ShowDoublebanner, 1);
  EXPECT_EQ(d.AdLoadingText, "A word from our Sponsor");
  EXPECT_EQ(d.NOH, 6);
  EXPECT_EQ(d.BossLvlNOH, 2);
  EXPECT_FLOAT_EQ(d.RPBCH, 0.5f);
  EXPECT_EQ(d.Lambrghni_avntador_Maxspeed, 100);
  EXPECT_EQ(d.Cmero_Maxspeed, 240);
  EXPECT_FLOAT_EQ(d.ObjPanel_Close, 0.0f);
  EXPECT_FLOAT_EQ(d.DriveTime, 60.0f);
  EXPECT_EQ(d.TestDriveCar_2, 1);
  EXPECT_EQ(d.TestDriveCar_12, 1);
  EXPECT_EQ(d.TrafficJamModeOrder, 2);
  EXPECT_EQ(d.ClassicModeOrder, 6);
  EXPECT_EQ(d.C_TrafficJamModeOrder, 3);
  EXPECT_EQ(d.NoOfStarsForRateusCall, 3);
}

TEST(ServerGameData, WithNoRemoteTextProModeIsOpenAndEveryOtherModeNeedsOneAd) {
  const ServerGameData d;
  EXPECT_EQ(d.ProM_RewardAdQty, 0);
  for (int qty :
       {d.PM_RewardAdQty, d.ClassicM_RewardAdQty, d.CM_RewardAdQty, d.TrickyM_RewardAdQty,
        d.TrafficJamM_RewardAdQty, d.CNM_RewardAdQty, d.CRM_RewardAdQty, d.CTM_RewardAdQty})
    EXPECT_EQ(qty, 1);
}

TEST(ServerGameData, TheTableNamesEveryMemberOnceInMemberOrder) {
  ServerGameData d;
  std::set<std::string_view> names;
  std::set<std::ptrdiff_t> offsets;
  std::ptrdiff_t last = -1;
  auto base = reinterpret_cast<const char*>(&d);
  for (const RemoteField& f : ServerGameData::Fields()) {
    EXPECT_TRUE(names.insert(f.name).second) << "twice: " << f.name;
    const char* member = f.kind == RemoteFieldKind::Int     ? reinterpret_cast<char*>(&(d.*(f.i)))
                         : f.kind == RemoteFieldKind::Float ? reinterpret_cast<char*>(&(d.*(f.f)))
                                                            : reinterpret_cast<char*>(&(d.*(f.s)));
    std::ptrdiff_t off = member - base;
    EXPECT_TRUE(offsets.insert(off).second) << "two rows for one member: " << f.name;
    EXPECT_GT(off, last) << f.name << " is out of member order";
    last = off;
    EXPECT_EQ(ServerGameData::FindField(f.name), &f);
  }
  EXPECT_EQ(ServerGameData::FindField("NoSuchField"), nullptr);
  // Names, offsets and order would all still hold with a row missing; only the count notices.
  // Adding a field with its row means raising this number.
  EXPECT_EQ(names.size(), 113u);
}

TEST(ServerGameData, NoRemoteTextGivesTheBuiltInRecord) {
  // Both out and the current record start with every field changed, so a field that Parse left
  // alone or took from the current record would show up as a difference.
  ServerGameData out = AllChanged();
  auto r = ParseOnto("{}", AllChanged(), out);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.problems.empty());
  EXPECT_EQ(out, ServerGameData());
  // The record's own text, as registered as the service's default, gives it back too.
  auto again = ParseOnto(ServerGameData().ToJson(), AllChanged(), out);
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_EQ(out, ServerGameData());
}

TEST(ServerGameData, ATextThatSetsOnlyShowBannerLeavesEveryOtherFieldAtItsDefault) {
  ServerGameData out;
  // The current record differs everywhere: members the text lacks take the built-in value,
  // not the current one.
  auto r = ParseOnto(R"({"ShowBanner":1})", AllChanged(), out);
  ASSERT_TRUE(r.ok) << r.error;
  ServerGameData want;
  want.ShowBanner = 1;
  EXPECT_EQ(out, want);
}

TEST(ServerGameData, EveryFieldTravelsThroughItsJson) {
  const ServerGameData changed = AllChanged();
  ServerGameData out;
  // The current record holds the built-in values, so a field that ToJson left out, or wrote in a
  // kind Parse rejects, would come back built-in and differ from the changed one.
  auto r = ParseOnto(changed.ToJson(), ServerGameData(), out);
  ASSERT_TRUE(r.ok) << r.error;
  // The streamed part runs only when the check fails, so front() is not reached on an empty list.
  EXPECT_TRUE(r.problems.empty()) << r.problems.front();
  EXPECT_EQ(out, changed);
}

TEST(ServerGameData, MembersInAnyOrderUnknownMembersIgnoredNumbersConverted) {
  ServerGameData out;
  auto r =
      ParseOnto(R"({"Unknown":{"deep":[[[[1]]]]},"DriveTime":45,"NOH":3.0,"ObjPanel_Close":3.5,)"
                R"("AdLoadingText":"Ad","ShowBanner":1,"NOH":4})",
                ServerGameData(), out);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.problems.empty());
  EXPECT_FLOAT_EQ(out.DriveTime, 45.0f);  // an integer for a float field
  EXPECT_EQ(out.NOH, 4);                  // a repeated member: the last one counts
  EXPECT_FLOAT_EQ(out.ObjPanel_Close, 3.5f);
  EXPECT_EQ(out.AdLoadingText, "Ad");
  EXPECT_EQ(out.ShowBanner, 1);
  auto whole = ParseOnto(R"({"NOH":12.0})", ServerGameData(), out);
  ASSERT_TRUE(whole.ok);
  EXPECT_EQ(out.NOH, 12);  // a whole number written with a point
}

// Each text pairs one good member, ShowBanner, with one bad one. The last field is a piece of the
// expected problem, either its position or its reason.
struct WrongKind {
  const char* text;
  const char* member;
  const char* where;
};

class ServerGameDataWrongKind : public ::testing::TestWithParam<WrongKind> {};

TEST_P(ServerGameDataWrongKind, KeepsTheCurrentValueAndSaysWhichMemberAndWhere) {
  const WrongKind& c = GetParam();
  ServerGameData current;
  // These three differ from the built-in 6, 0.5 and sponsor text, so keeping the current value can
  // be told from falling back to the default.
  current.NOH = 9;
  current.RPBCH = 0.75f;
  current.AdLoadingText = "current";
  ServerGameData out;
  auto r = ParseOnto(c.text, current, out);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_NE(r.problems[0].find(std::string("\"") + c.member + "\""), std::string::npos)
      << r.problems[0];
  EXPECT_NE(r.problems[0].find(c.where), std::string::npos) << r.problems[0];
  // That member keeps the current value, the good member beside it is taken, and the members
  // the text lacks take the built-in values.
  EXPECT_EQ(out.ShowBanner, 1);
  const ServerGameData builtIn;
  for (const char* m : {"NOH", "RPBCH", "AdLoadingText"}) {
    // For a bad NOH this expects 9 from the current record, but the built-in 0.5 and sponsor text
    // for the other two, which the text does not mention.
    const ServerGameData& want = std::string(m) == c.member ? current : builtIn;
    EXPECT_EQ(out.ValueText(m), want.ValueText(m)) << m;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Members, ServerGameDataWrongKind,
    ::testing::Values(WrongKind{R"({"ShowBanner":1,"NOH":"7"})", "NOH", "line 1, column 17"},
                      WrongKind{R"({"ShowBanner":1,"NOH":1.5})", "NOH", "line 1, column 17"},
                      WrongKind{R"({"ShowBanner":1,"NOH":true})", "NOH", "column 17"},
                      WrongKind{R"({"ShowBanner":1,"NOH":null})", "NOH", "column 17"},
                      WrongKind{R"({"ShowBanner":1,"NOH":[1,2]})", "NOH", "column 17"},
                      WrongKind{R"({"ShowBanner":1,"NOH":{"a":"b"}})", "NOH", "column 17"},
                      WrongKind{R"({"ShowBanner":1,"NOH":3000000000})", "NOH", "out of range"},
                      WrongKind{R"({"ShowBanner":1,"RPBCH":"half"})", "RPBCH", "column 17"},
                      WrongKind{R"({"ShowBanner":1,"RPBCH":1e300})", "RPBCH", "out of range"},
                      WrongKind{R"({"ShowBanner":1,"AdLoadingText":5})", "AdLoadingText",
                                "column 17"},
                      WrongKind{"{\n  \"ShowBanner\": 1,\n  \"N\\u004FH\": \"x\"\n}", "NOH",
                                "line 3, column 3"}));

class ServerGameDataGarbage : public ::testing::TestWithParam<const char*> {};

TEST_P(ServerGameDataGarbage, IsRefusedAndLeavesTheRecordAlone) {
  // The starting values differ from both the built-in ones and those in the texts, so any write
  // made before the error was found would show. {"NOH":1} x, for one, reads well up to its tail.
  ServerGameData out = AllChanged();
  auto r = ParseOnto(GetParam(), ServerGameData(), out);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.empty());
  EXPECT_EQ(out, AllChanged());
}

// Well-formed JSON is not enough: an array, a number, a text and null are refused because the top
// level must be an object. The last text holds the byte FF, which cannot occur in UTF-8.
INSTANTIATE_TEST_SUITE_P(Texts, ServerGameDataGarbage,
                         ::testing::Values("", "not json", "<html>502</html>", "[1,2]", "42",
                                           "\"text\"", "null", R"({"NOH":)", R"({"NOH":1} x)",
                                           R"({"NOH":1,})", "{\"A\xff\":1}"));

TEST(ServerGameData, AnInvalidTextSaysWhereItBroke) {
  ServerGameData out;
  auto r = ParseOnto("{\"ShowBanner\":1,\n\"NOH\" 6}", ServerGameData(), out);
  ASSERT_FALSE(r.ok);
  EXPECT_NE(r.error.find("line 2"), std::string::npos) << r.error;
}

TEST(ServerGameData, AnOverlongTextIsRefused) {
  // The value alone is as long as the limit, so the 20 bytes of braces, name, colon and quotes
  // around it take the whole text over.
  std::string text =
      "{\"AdLoadingText\":\"" + std::string(ServerGameData::kMaxTextBytes, 'a') + "\"}";
  ServerGameData out;
  auto r = ParseOnto(text, ServerGameData(), out);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(out.AdLoadingText, "A word from our Sponsor");
}

TEST(ServerGameData, ValueTextForExpectations) {
  ServerGameData d;
  d.ObjPanel_Close = 3.5f;
  EXPECT_EQ(d.ValueText("NOH"), "6");
  EXPECT_EQ(d.ValueText("TimeOfIntAdLoading"), "4.0");
  EXPECT_EQ(d.ValueText("ObjPanel_Close"), "3.5");
  EXPECT_EQ(d.ValueText("AdLoadingText"), "A word from our Sponsor");
  // An unknown name gives an empty text and no failure, so a mistyped name in an expectation looks
  // just like an empty value.
  EXPECT_EQ(d.ValueText("Nope"), "");
}

TEST(ServerGameData, ManyWrongKindMembersListTheFirstAndCountTheRest) {
  // One member a line, so each problem's line is known; the reader counts lines once for all.
  std::string text = "{";
  for (int i = 0; i < 1000; ++i) text += std::string(i ? "," : "") + "\n\"NOH\":\"a\"";
  text += "\n}";
  ServerGameData current;
  current.NOH = 9;
  ServerGameData out;
  auto r = ParseOnto(text, current, out);
  ASSERT_TRUE(r.ok) << r.error;
  // The list stops at kMaxProblems and one closing entry counts the rest. The expected 980 is 1000
  // less 20, so changing the limit means changing that text.
  ASSERT_EQ(r.problems.size(), ServerGameData::kMaxProblems + 1);
  for (size_t i = 0; i < ServerGameData::kMaxProblems; ++i)
    EXPECT_EQ(r.problems[i], "member \"NOH\" at line " + std::to_string(i + 2) +
                                 ", column 1 is a text, expected an integer; keeping 9");
  EXPECT_EQ(r.problems.back(),
            "980 more members of the wrong kind or out of range kept their values");
  EXPECT_EQ(out.NOH, 9);
}

TEST(ServerGameData, AProblemQuotesALongCurrentTextShortened) {
  ServerGameData current;
  current.AdLoadingText = std::string(1 << 20, 'a');
  ServerGameData out;
  auto r = ParseOnto(R"({"AdLoadingText":5})", current, out);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_LT(r.problems[0].size(), 300u);
  EXPECT_EQ(out.AdLoadingText, current.AdLoadingText);  // the value itself is kept whole
}

TEST(ServerGameData, TheLimitsOfEveryJsonTextHoldForTheRemoteTextToo) {
  using namespace std::string_literals;
  // The columns can be recounted from the texts. {"NOH":1} is 9 characters, so the NUL is at 10.
  // In the nested text the object is level 1 and the brackets start at column 6, so level 65 is
  // the 64th bracket, at column 69. The unfinished text has 18 characters before its 500000
  // letters, so it breaks off at column 500019.
  struct Case {
    // A std::string rather than a C string, because the first text has a NUL inside and its full
    // length must reach Parse.
    std::string text;
    const char* says;
  } cases[] = {
      {"{\"NOH\":1}\0{\"NOH\":2}"s, "not valid JSON: line 1, column 10: a NUL byte"},
      {"{\"a\":" + std::string(5000, '[') + std::string(5000, ']') + "}",
       "not valid JSON: line 1, column 69: nested deeper than 64 levels"},
      {"{\"NOH\":1}\n\n  x", "not valid JSON: line 3, column 3: syntax error"},
      {"{\"AdLoadingText\":\"" + std::string(500000, 'b'),
       "not valid JSON: line 1, column 500019: syntax error"},
  };
  for (const Case& c : cases) {
    ServerGameData out;
    out.NOH = 42;
    auto r = ParseOnto(c.text, ServerGameData(), out);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.rfind(c.says, 0), 0u) << r.error.substr(0, 300);
    EXPECT_LT(r.error.size(), 400u);
    EXPECT_EQ(out.NOH, 42);
  }
}
