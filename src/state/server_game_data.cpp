/*
 * Turns a remote JSON text into a ServerGameData record and back, driven by one constant table
 * that ties a member's name to its kind, built-in value and pointer to member. The constructor,
 * the name lookup, ToJson and the parser all go through that table. Parse checks the raw text,
 * then streams it through RecordReader, which fills a fresh record and falls back to the current
 * record where the text gives a bad value. The caller's record is assigned last, so a text refused
 * half-way changes nothing.
 */
#include "state/server_game_data.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>

#include "util/json_read.h"

namespace {

using SGD = ServerGameData;
using K = RemoteFieldKind;

// These three helpers build one table row each and set just the pointer that matches the kind. The
// other two stay null, so code has to look at `kind` before it goes through i, f or s. An int32_t
// fits a double exactly, so the shared built-in slot loses nothing for integers.
constexpr RemoteField I(std::string_view name, int32_t SGD::*m, int32_t builtIn) {
  return {name, K::Int, m, nullptr, nullptr, static_cast<double>(builtIn), {}};
}
constexpr RemoteField F(std::string_view name, float SGD::*m, double builtIn) {
  return {name, K::Float, nullptr, m, nullptr, builtIn, {}};
}
// The built-in text is kept as a view, so it has to refer to storage that lives as long as the
// table, such as a literal.
constexpr RemoteField T(std::string_view name, std::string SGD::*m, std::string_view builtIn) {
  return {name, K::Text, nullptr, nullptr, m, 0.0, builtIn};
}

// Every field of the record: its member name in the remote text, kind, built-in value, member.
constexpr RemoteField kFields[] = {
    T("AdLoadingText", &SGD::AdLoadingText, "A word from our Sponsor"),
    // Scene flow.
    I("MCS_OnOff", &SGD::MCS_OnOff, 1),
    I("Play_DL", &SGD::Play_DL, 0),
    I("ST_Play_DL", &SGD::ST_Play_DL, 0),
    I("VS_Skip_Plaza", &SGD::VS_Skip_Plaza, 1),
    I("VS_Skip_ProPlaza", &SGD::VS_Skip_ProPlaza, 1),
    I("VS_Skip_Crane", &SGD::VS_Skip_Crane, 1),
    I("VS_Skip_Classic", &SGD::VS_Skip_Classic, 1),
    I("VS_Skip_Tricky", &SGD::VS_Skip_Tricky, 1),
    // Cutscene.
    I("MCS_Skip_RewardAdTimer", &SGD::MCS_Skip_RewardAdTimer, 7),
    I("MCS_Skip_Simple", &SGD::MCS_Skip_Simple, 0),
    I("MCS_Skip_Int", &SGD::MCS_Skip_Int, 0),
    I("MCS_Int", &SGD::MCS_Int, 1),
    // Rewarded-ad counts.
    I("ProM_RewardAdQty", &SGD::ProM_RewardAdQty, 0),
    I("PM_RewardAdQty", &SGD::PM_RewardAdQty, 1),
    I("ClassicM_RewardAdQty", &SGD::ClassicM_RewardAdQty, 1),
    I("CM_RewardAdQty", &SGD::CM_RewardAdQty, 1),
    I("TrickyM_RewardAdQty", &SGD::TrickyM_RewardAdQty, 1),
    I("TrafficJamM_RewardAdQty", &SGD::TrafficJamM_RewardAdQty, 1),
    I("CNM_RewardAdQty", &SGD::CNM_RewardAdQty, 1),
    I("CRM_RewardAdQty", &SGD::CRM_RewardAdQty, 1),
    I("CTM_RewardAdQty", &SGD::CTM_RewardAdQty, 1),
    I("RwdCar_MM_From_CS_RewardAdQty", &SGD::RwdCar_MM_From_CS_RewardAdQty, 1),
    I("RwdCar_MM_From_H_RewardAdQty", &SGD::RwdCar_MM_From_H_RewardAdQty, 1),
    I("RwdCar1_GP_Plaza_RewardAdQty", &SGD::RwdCar1_GP_Plaza_RewardAdQty, 1),
    I("RwdCar2_GP_Plaza_RewardAdQty", &SGD::RwdCar2_GP_Plaza_RewardAdQty, 1),
    I("RwdCar1_GP_ProPlaza_RewardAdQty", &SGD::RwdCar1_GP_ProPlaza_RewardAdQty, 1),
    I("RwdCar2_GP_ProPlaza_RewardAdQty", &SGD::RwdCar2_GP_ProPlaza_RewardAdQty, 1),
    I("RwdCar1_GP_Classic_RewardAdQty", &SGD::RwdCar1_GP_Classic_RewardAdQty, 1),
    I("RwdCar2_GP_Classic_RewardAdQty", &SGD::RwdCar2_GP_Classic_RewardAdQty, 1),
    I("RwdCar1_GP_Tricky_RewardAdQty", &SGD::RwdCar1_GP_Tricky_RewardAdQty, 1),
    I("RwdCar2_GP_Tricky_RewardAdQty", &SGD::RwdCar2_GP_Tricky_RewardAdQty, 1),
    I("GM_QRV", &SGD::GM_QRV, 0),
    // Offer panels.
    I("RwdCar_MM_From_CS_PanelOnOff", &SGD::RwdCar_MM_From_CS_PanelOnOff, 0),
    I("RwdCar_MM_From_H_PanelOnOff", &SGD::RwdCar_MM_From_H_PanelOnOff, 1),
    I("RwdCar1_GP_Plaza_PanelOnOff", &SGD::RwdCar1_GP_Plaza_PanelOnOff, 1),
    I("RwdCar2_GP_Plaza_PanelOnOff", &SGD::RwdCar2_GP_Plaza_PanelOnOff, 1),
    I("RwdCar1_GP_ProPlaza_PanelOnOff", &SGD::RwdCar1_GP_ProPlaza_PanelOnOff, 1),
    I("RwdCar2_GP_ProPlaza_PanelOnOff", &SGD::RwdCar2_GP_ProPlaza_PanelOnOff, 1),
    I("RwdCar1_GP_Classic_PanelOnOff", &SGD::RwdCar1_GP_Classic_PanelOnOff, 1),
    I("RwdCar2_GP_Classic_PanelOnOff", &SGD::RwdCar2_GP_Classic_PanelOnOff, 1),
    I("RwdCar1_GP_Tricky_PanelOnOff", &SGD::RwdCar1_GP_Tricky_PanelOnOff, 1),
    I("RwdCar2_GP_Tricky_PanelOnOff", &SGD::RwdCar2_GP_Tricky_PanelOnOff, 1),
    I("GM_Panel", &SGD::GM_Panel, 0),
    I("EditProfilePanel_OnOff", &SGD::EditProfilePanel_OnOff, 1),
    I("ShowRevivePanel", &SGD::ShowRevivePanel, 0),
    I("CP_OnOff", &SGD::CP_OnOff, 1),
    // Interstitial placements.
    I("IntAdsOffDuringTest", &SGD::IntAdsOffDuringTest, 1),
    F("TimeOfIntAdLoading", &SGD::TimeOfIntAdLoading, 4.0),
    I("AppOpen_Ad", &SGD::AppOpen_Ad, 1),
    I("MMP_Int", &SGD::MMP_Int, 1),
    I("ExitPanel_Int", &SGD::ExitPanel_Int, 0),
    I("MS_Int", &SGD::MS_Int, 1),
    I("SelectVehicle_Int", &SGD::SelectVehicle_Int, 1),
    I("LS_Int", &SGD::LS_Int, 0),
    I("LvlComplete_Int", &SGD::LvlComplete_Int, 0),
    I("DepthLevel", &SGD::DepthLevel, 0),
    I("LevelCompleteNextBtn_Int", &SGD::LevelCompleteNextBtn_Int, 0),
    I("LvlEndRestartBtn_Int", &SGD::LvlEndRestartBtn_Int, 1),
    I("LvlFail_Int", &SGD::LvlFail_Int, 1),
    I("TM_HomeBtn_Int", &SGD::TM_HomeBtn_Int, 1),
    I("TM_RestartBtn_Int", &SGD::TM_RestartBtn_Int, 1),
    I("TM_PauseBtn_Int", &SGD::TM_PauseBtn_Int, 1),
    I("TDReturnBtn_Int", &SGD::TDReturnBtn_Int, 0),
    // Banners and rectangle ads.
    I("ShowBanner", &SGD::ShowBanner, 0),
    I("RectBanner_OnOff", &SGD::RectBanner_OnOff, 1),
    I("ShowDoublebanner", &SGD::ShowDoublebanner, 1),
    I("RectChangeIntoTbanner", &SGD::RectChangeIntoTbanner, 0),
    I("ShowMrectAdOnLoading", &SGD::ShowMrectAdOnLoading, 0),
    I("ShowMrectAdOnAdLoading", &SGD::ShowMrectAdOnAdLoading, 0),
    I("IsShowNativeAd", &SGD::IsShowNativeAd, 1),
    // Gameplay tuning.
    I("NOH", &SGD::NOH, 6),
    I("BossLvlNOH", &SGD::BossLvlNOH, 2),
    F("RPBCH", &SGD::RPBCH, 0.5),
    I("PM_TS", &SGD::PM_TS, 1),
    I("PPM_TS", &SGD::PPM_TS, 1),
    I("RadmCarS_CM", &SGD::RadmCarS_CM, 1),
    I("RadmCarS_PM", &SGD::RadmCarS_PM, 1),
    I("RadmCarS_PPM", &SGD::RadmCarS_PPM, 1),
    I("RadmCarS_ClassicM", &SGD::RadmCarS_ClassicM, 1),
    I("RadmCarS_TPM", &SGD::RadmCarS_TPM, 1),
    I("Lykan_Hyper_Maxspeed", &SGD::Lykan_Hyper_Maxspeed, 110),
    I("Lambrghni_avntador_Maxspeed", &SGD::Lambrghni_avntador_Maxspeed, 100),
    I("Lamborghini_Maxspeed", &SGD::Lamborghini_Maxspeed, 80),
    I("Pugani_Huayra_Maxspeed", &SGD::Pugani_Huayra_Maxspeed, 140),
    I("La_Ferrari_Maxspeed", &SGD::La_Ferrari_Maxspeed, 200),
    I("Cmero_Maxspeed", &SGD::Cmero_Maxspeed, 240),
    F("ObjPanel_Close", &SGD::ObjPanel_Close, 0.0),
    F("DriveTime", &SGD::DriveTime, 60.0),
    I("TestDriveCar_2", &SGD::TestDriveCar_2, 1),
    I("TestDriveCar_3", &SGD::TestDriveCar_3, 1),
    I("TestDriveCar_4", &SGD::TestDriveCar_4, 1),
    I("TestDriveCar_5", &SGD::TestDriveCar_5, 1),
    I("TestDriveCar_6", &SGD::TestDriveCar_6, 1),
    I("TestDriveCar_7", &SGD::TestDriveCar_7, 1),
    I("TestDriveCar_8", &SGD::TestDriveCar_8, 1),
    I("TestDriveCar_9", &SGD::TestDriveCar_9, 1),
    I("TestDriveCar_10", &SGD::TestDriveCar_10, 1),
    I("TestDriveCar_11", &SGD::TestDriveCar_11, 1),
    I("TestDriveCar_12", &SGD::TestDriveCar_12, 1),
    // Mode button order.
    I("ProModeOrder", &SGD::ProModeOrder, 1),
    I("TrafficJamModeOrder", &SGD::TrafficJamModeOrder, 2),
    I("PlazaModeOrder", &SGD::PlazaModeOrder, 3),
    I("CraneModeOrder", &SGD::CraneModeOrder, 4),
    I("TrickyModeOrder", &SGD::TrickyModeOrder, 5),
    I("ClassicModeOrder", &SGD::ClassicModeOrder, 6),
    I("C_NormalModeOrder", &SGD::C_NormalModeOrder, 1),
    I("C_RushModeOrder", &SGD::C_RushModeOrder, 2),
    I("C_TrafficJamModeOrder", &SGD::C_TrafficJamModeOrder, 3),
    // Rating prompt.
    I("ShowRateUsPanel", &SGD::ShowRateUsPanel, 1),
    I("LevelNoForRateUs", &SGD::LevelNoForRateUs, 1),
    I("Nt_LevelForShowRateUs", &SGD::Nt_LevelForShowRateUs, 1),
    I("NoOfStarsForRateusCall", &SGD::NoOfStarsForRateusCall, 3),
};

// Evaluated at compile time for the assertions below, which is why the table has to be constexpr.
constexpr size_t CountOf(K kind) {
  size_t n = 0;
  for (const auto& f : kFields)
    if (f.kind == kind) ++n;
  return n;
}
// A new text or float member means changing these counts. The size formula below leans on them: it
// allows for a single std::string and takes 4 bytes for each other row, then rounds up to the
// record's alignment. With an alignment of 8, for example, 44 bytes would become 48.
static_assert(CountOf(K::Text) == 1 && CountOf(K::Float) == 4);
// A member added to the record without a row in the table (or the reverse) changes the size.
static_assert(sizeof(ServerGameData) ==
                  (sizeof(std::string) + 4 * (CountOf(K::Int) + CountOf(K::Float)) +
                   alignof(ServerGameData) - 1) /
                      alignof(ServerGameData) * alignof(ServerGameData),
              "every member of ServerGameData needs exactly one row in kFields");

// Name lookup: the table sorted by name, built once.
const std::vector<const RemoteField*>& ByName() {
  // The lambda runs at the first call, and the language makes concurrent first calls wait for it.
  // The stored pointers stay valid because kFields has static storage.
  static const std::vector<const RemoteField*> sorted = [] {
    std::vector<const RemoteField*> v;
    for (const auto& f : kFields) v.push_back(&f);
    std::sort(v.begin(), v.end(), [](auto* a, auto* b) { return a->name < b->name; });
    return v;
  }();
  return sorted;
}

// A whole float may be printed without a fraction, so "4" becomes "4.0" and can still be told from
// an integer, while "0.5" is left alone. The letters in the search catch exponents such as "1e+20"
// and the words "inf" and "nan", which must not get a ".0" at the end.
std::string FloatText(float v) {
  std::string s = fmt::format("{}", v);
  if (s.find_first_of(".eEni") == std::string::npos) s += ".0";
  return s;
}

std::string_view KindWord(K k) {
  switch (k) {
    case K::Int:
      return "an integer";
    case K::Float:
      return "a number";
    case K::Text:
      return "a text";
  }
  // Reached only for a value outside the enum; without it the function could run off its end with
  // no result.
  return "a value";
}

// Feeds the parser one byte at a time and remembers how far it has read, so that the SAX
// handler can tell where each member sits in the text.
struct CountingIterator {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;
  const char* p = nullptr;
  // Copies of the iterator share this pointer, so the parser may copy the iterator freely and the
  // handler still sees the latest position. The variable it points to lives in Parse.
  const char** reached = nullptr;
  reference operator*() const { return *p; }
  CountingIterator& operator++() {
    ++p;
    *reached = p;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator old = *this;
    ++*this;
    return old;
  }
  bool operator==(const CountingIterator& o) const { return p == o.p; }
};

// The SAX handler: the parser calls it for each token and goes on while it gets true. Only a wrong
// top-level value or a syntax error returns false; a bad member goes through Keep and the parse
// continues. depth_ counts the open objects and lists, and field_ is the table row of the member
// whose value comes next. The reader stores references and a view, so what the constructor is
// given has to outlive the parse.
class RecordReader {
 public:
  using json = nlohmann::json;
  RecordReader(std::string_view text, const char** reached, const SGD& current, SGD& out,
               SGD::ParseResult& result)
      : text_(text), reached_(reached), current_(current), out_(out), result_(result) {}

  // A null counts as a value of the wrong kind, not as an absent member: {"NOH":null} keeps the
  // current value and reports it, while {} gives NOH its built-in 6.
  bool null() { return Scalar("null"); }
  bool boolean(bool) { return Scalar("true or false"); }
  // Signed and unsigned numbers meet in one type, so a single range check in Integer serves both.
  bool number_integer(json::number_integer_t v) { return Integer(static_cast<long double>(v)); }
  bool number_unsigned(json::number_unsigned_t v) { return Integer(static_cast<long double>(v)); }
  bool number_float(json::number_float_t v, const json::string_t&) {
    if (depth_ > 1) return true;  // inside a nested value that is being skipped
    // The value callbacks make their checks in this order: nested values are skipped, then a bare
    // value at the top level refuses the whole text, then a member without a row is ignored. Past
    // them field_ is not null, which Keep relies on.
    if (!AtMember()) return NotObject();
    if (!field_) return true;
    // A whole number written with a fraction or an exponent still counts as an integer: 6.0 and
    // 6e0 both store 6 in NOH, while 6.5 is reported and the current value stays.
    if (field_->kind == K::Int) {
      if (std::isfinite(v) && v == std::floor(v)) return Integer(static_cast<long double>(v));
      return Keep(fmt::format("is {}, expected a whole number", v));
    }
    if (field_->kind == K::Float) return SetFloat(v);
    return Keep("is a number, expected a text");
  }
  bool string(json::string_t& s) {
    if (depth_ > 1) return true;
    if (!AtMember()) return NotObject();
    if (!field_) return true;
    if (field_->kind != K::Text)
      return Keep(fmt::format("is a text, expected {}", KindWord(field_->kind)));
    out_.*(field_->s) = s;
    return true;
  }
  // JSON text has no binary values, but the library's handler interface demands this method.
  bool binary(json::binary_t&) { return Scalar("binary"); }
  bool start_object(std::size_t) { return Open("an object"); }
  bool end_object() {
    // Back at depth 1, field_ still names the member whose nested value was skipped, until the
    // next key replaces it.
    --depth_;
    return true;
  }
  bool start_array(std::size_t) { return Open("a list"); }
  bool end_array() {
    --depth_;
    return true;
  }
  bool key(json::string_t& k) {
    if (depth_ != 1) return true;  // inside a nested value that is being skipped
    // The parser has just consumed the closing quote, so `*reached_` is one byte past it; any
    // later the position would lie beyond the key. In {"NOH":6} the end is 6 and KeyStart finds
    // the opening quote at 1.
    keyOffset_ = KeyStart(static_cast<size_t>(*reached_ - text_.data()));
    // Null for a name the table lacks, which makes the callbacks ignore the value that follows.
    field_ = SGD::FindField(k);
    name_ = k;
    return true;
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& ex) {
    // The library counts the byte it stopped at from 1.
    result_.error =
        "not valid JSON: " + util::JsonErrorText(text_, position > 0 ? position - 1 : 0, ex.what());
    return false;
  }

  bool sawObject() const { return sawObject_; }
  // Problems past the first kMaxProblems are counted, not listed.
  size_t unlisted() const { return unlisted_; }

 private:
  // False at depth 0, where a bare value such as 5 would be the whole text.
  bool AtMember() const { return depth_ == 1 && sawObject_; }
  bool NotObject() {
    result_.error = "the text is not a JSON object";
    return false;
  }
  bool Scalar(std::string_view what) {
    if (depth_ > 1) return true;
    if (!AtMember()) return NotObject();
    if (!field_) return true;
    return Keep(fmt::format("is {}, expected {}", what, KindWord(field_->kind)));
  }
  // Depth 1 is the outermost value and has to be an object, so [1] is refused here. At depth 2 a
  // nested value stands where a member's plain value belongs and is reported once; the depth
  // checks in the other callbacks then skip its contents. {"NOH":{"a":[1]}} gives one problem,
  // because the inner list opens at depth 3.
  bool Open(std::string_view what) {
    ++depth_;
    if (depth_ == 1) {
      if (sawObject_ || what != "an object") return NotObject();
      sawObject_ = true;
      return true;
    }
    if (depth_ == 2 && field_)
      Keep(fmt::format("is {}, expected {}", what, KindWord(field_->kind)));
    return true;
  }
  bool Integer(long double v) {
    if (depth_ > 1) return true;
    if (!AtMember()) return NotObject();
    if (!field_) return true;
    // A float member takes a number written without a fraction: {"DriveTime":45} stores 45.0.
    if (field_->kind == K::Float) return SetFloat(static_cast<double>(v));
    if (field_->kind == K::Text) return Keep("is a number, expected a text");
    // The check has to come before the cast, which is undefined for a value that does not fit.
    // 2147483647 is stored; 2147483648 leaves the current value in place.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
      return Keep(fmt::format("{} is out of range for an integer", static_cast<double>(v)));
    out_.*(field_->i) = static_cast<int32_t>(v);
    return true;
  }
  bool SetFloat(double v) {
    // Casting a double beyond the float range would be undefined, so 1e39 is turned away here.
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
      return Keep(fmt::format("{} is out of range for a number", v));
    out_.*(field_->f) = static_cast<float>(v);
    return true;
  }
  // The member keeps the value it has in the current record.
  bool Keep(const std::string& why) {
    // The current value has to be written, not just left alone, because the record being filled
    // starts with built-in values. This also overrides an earlier duplicate: {"NOH":5,"NOH":"x"}
    // ends with the current value, not 5. Each path returns true, so the parse goes on with the
    // next member.
    std::string kept;
    switch (field_->kind) {
      case K::Int:
        out_.*(field_->i) = current_.*(field_->i);
        kept = std::to_string(current_.*(field_->i));
        break;
      case K::Float:
        out_.*(field_->f) = current_.*(field_->f);
        kept = FloatText(current_.*(field_->f));
        break;
      case K::Text:
        out_.*(field_->s) = current_.*(field_->s);
        // Written as JSON so that quotes and line breaks are escaped and the problem stays on one
        // line. The replace handler substitutes bytes that are not valid UTF-8, where the default
        // one would throw.
        kept = nlohmann::json(util::Clip(current_.*(field_->s)))
                   .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        break;
    }
    // The value is already restored at this point, so the limit shortens only the report.
    if (result_.problems.size() >= SGD::kMaxProblems) {
      ++unlisted_;
      return true;
    }
    auto [line, column] = LineColumn(keyOffset_);
    result_.problems.push_back(fmt::format("member \"{}\" at line {}, column {} {}; keeping {}",
                                           field_->name, line, column, why, kept));
    return true;
  }
  // The offset of the opening quote of the key that ends just before `end`.
  size_t KeyStart(size_t end) const {
    if (end < 2) return 0;
    // `end` is one past the closing quote, and the decrement in the condition makes the search
    // begin at end - 2, just before that quote.
    for (size_t j = end - 1; j-- > 0;) {
      if (text_[j] != '"') continue;
      size_t slashes = 0;
      while (slashes < j && text_[j - 1 - slashes] == '\\') ++slashes;
      // An odd number of backslashes means the quote is escaped and belongs to the name, as in
      // "a\"b". An even number is made up of escaped backslashes, so the quote is the opening one.
      if (slashes % 2 == 0) return j;
    }
    return 0;
  }
  // Line and column of `offset`, counted on from the last offset asked for: members come in
  // text order, so the whole parse reads the text once for them (not once per problem).
  std::pair<size_t, size_t> LineColumn(size_t offset) {
    offset = std::min(offset, text_.size());
    // Only an offset before the last one makes the count start over. Lines and columns count from
    // 1, and columns count bytes, so a character of several bytes advances the column by more than
    // one.
    if (offset < lcOffset_) lcOffset_ = 0, lcLine_ = 1, lcColumn_ = 1;
    for (; lcOffset_ < offset; ++lcOffset_) {
      if (text_[lcOffset_] == '\n') {
        ++lcLine_;
        lcColumn_ = 1;
      } else {
        ++lcColumn_;
      }
    }
    return {lcLine_, lcColumn_};
  }

  std::string_view text_;
  const char** reached_;
  const SGD& current_;
  // The fresh record in Parse, not the caller's.
  SGD& out_;
  SGD::ParseResult& result_;
  int depth_ = 0;
  bool sawObject_ = false;
  const RemoteField* field_ = nullptr;
  std::string name_;
  size_t keyOffset_ = 0;
  size_t unlisted_ = 0;
  // How far LineColumn has counted and the line and column there; the three have to change
  // together.
  size_t lcOffset_ = 0, lcLine_ = 1, lcColumn_ = 1;
};

}  // namespace

// The numeric members have no initialisers of their own, so a member without a table row would be
// left unset. The table is a compile-time constant, so a record with static lifetime can be
// constructed before main.
ServerGameData::ServerGameData() {
  for (const auto& f : kFields) {
    switch (f.kind) {
      case K::Int:
        this->*(f.i) = static_cast<int32_t>(f.builtIn);
        break;
      case K::Float:
        this->*(f.f) = static_cast<float>(f.builtIn);
        break;
      case K::Text:
        this->*(f.s) = std::string(f.builtInText);
        break;
    }
  }
}

std::span<const RemoteField> ServerGameData::Fields() {
  return kFields;
}

// The search is case-sensitive and stops at the first name not less than the one asked for, so the
// name still has to be compared. "NOI" stops at "NoOfStarsForRateusCall" and gives null; "noh"
// runs to the end and gives null too. A pointer returned stays valid for the whole run.
const RemoteField* ServerGameData::FindField(std::string_view name) {
  const auto& v = ByName();
  auto it = std::lower_bound(v.begin(), v.end(), name,
                             [](const RemoteField* f, std::string_view n) { return f->name < n; });
  return it != v.end() && (*it)->name == name ? *it : nullptr;
}

// An empty text field and an unknown name give the same empty result; a caller that has to tell
// them apart can ask FindField.
std::string ServerGameData::ValueText(std::string_view field) const {
  const RemoteField* f = FindField(field);
  if (!f) return {};
  switch (f->kind) {
    case K::Int:
      return std::to_string(this->*(f->i));
    case K::Float:
      return FloatText(this->*(f->f));
    case K::Text:
      return this->*(f->s);
  }
  return {};
}

std::string ServerGameData::ToJson() const {
  std::string out = "{";
  out.reserve(4096);
  bool first = true;
  for (const auto& f : kFields) {
    if (!first) out += ',';
    first = false;
    out += '"';
    // Names go out unescaped, so a name in the table must not contain a quote, a backslash or a
    // control character. The text value below is quoted and escaped by the library.
    out += f.name;
    out += "\":";
    switch (f.kind) {
      case K::Int:
        out += std::to_string(this->*(f.i));
        break;
      case K::Float:
        out += FloatText(this->*(f.f));
        break;
      case K::Text:
        out += nlohmann::json(this->*(f.s))
                   .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        break;
    }
  }
  out += '}';
  return out;
}

ServerGameData::ParseResult ServerGameData::Parse(std::string_view text,
                                                  const ServerGameData& current,
                                                  ServerGameData& out) {
  ParseResult result;
  // Checked first, so that an oversized text is refused before its contents are read.
  if (text.size() > kMaxTextBytes) {
    result.error = fmt::format("the text is {} bytes long, more than the {} accepted", text.size(),
                               kMaxTextBytes);
    return result;
  }
  // The same nesting and NUL limits as every other JSON text the game reads.
  if (std::string bad = util::CheckJsonText(text); !bad.empty()) {
    result.error = "not valid JSON: " + bad;
    return result;
  }
  ServerGameData fresh;  // members the text lacks take the built-in values
  // The reader and both iterators keep the address of this variable, so it has to outlive them.
  const char* reached = text.data();
  RecordReader reader(text, &reached, current, fresh, result);
  CountingIterator first{text.data(), &reached};
  CountingIterator last{text.data() + text.size(), &reached};
  bool parsed = false;
  try {
    // The library expects the input to hold one value and nothing after it, so {"NOH":5} x fails
    // after NOH has been read. Only the fresh record has changed by then.
    parsed = nlohmann::json::sax_parse(first, last, &reader);
  } catch (const std::exception& e) {  // the parser reports through the handler; belt and braces
    result.error = "not valid JSON: " + util::Clip(e.what(), 200);
    parsed = false;
  }
  if (!parsed || !reader.sawObject()) {
    // An error already set by the handler says more and is kept. The problems are dropped because
    // they speak of kept members, while here the whole text is refused.
    if (result.error.empty()) result.error = "the text is not a JSON object";
    result.problems.clear();
    return result;
  }
  // With 25 bad members the list holds 20 lines and a last one that counts the other 5.
  if (reader.unlisted() > 0)
    result.problems.push_back(fmt::format(
        "{} more members of the wrong kind or out of range kept their values", reader.unlisted()));
  // `current` is no longer needed here, so a caller may pass the same record as `current` and
  // `out`.
  out = std::move(fresh);
  result.ok = true;
  return result;
}
