/*
 * Answers the menus' questions from the mode flags in ModeSelection, from values the caller passes
 * in and from plain text, without writing any preference or flag. The mode functions test the
 * flags one after another, so the first match decides. The name functions share the decoder
 * DecodeOne but treat a bad byte differently: NameLength and LimitName count it as one character
 * and go on, while CheckPlayerName refuses the whole text.
 */
#include "state/menu_rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <random>

#include "state/global_prefs.h"
#include "state/selection.h"
#include "state/server_game_data.h"

namespace menu {

int ProgressMission() {
  if (ModeSelection::isCraneMode) return 1;
  if (ModeSelection::isPlazaMode) return 2;
  if (ModeSelection::isProPlazaMode) return 3;
  if (ModeSelection::isClassicMode) return 4;
  if (ModeSelection::isTrickyMode) return 5;
  return 0;
}

std::string ProgressKey() {
  const int m = ProgressMission();
  return m == 0 ? std::string() : GlobalPrefs::MissionLevelsKey(m);
}

int OpenLevelIndex(int32_t stored, int totalLevels) {
  // Held at 0 or more because std::clamp needs its lower bound not to exceed the upper one. With
  // 10 levels a stored 12 gives 9 and a stored -3 gives 0; with no levels the result is 0.
  const int last = std::max(totalLevels - 1, 0);
  return std::clamp<int>(stored, 0, last);
}

// With open index 3, buttons 0 to 3 are open, 4 is Authored and 5 onwards are Shown. With open
// index 9 even button 10 is Shown.
LevelMarks MarksFor(int index, int openIndex) {
  if (index <= openIndex) return {true, LockMarks::Hidden};
  if (index == openIndex + 1 && openIndex <= 8) return {false, LockMarks::Authored};
  return {false, LockMarks::Shown};
}

int GameplaySceneForMode() {
  if (ModeSelection::isClassicMode) return 8;
  if (ModeSelection::isCraneMode || ModeSelection::isProPlazaMode || ModeSelection::isPlazaMode)
    return 7;
  if (ModeSelection::isTrickyMode) return 9;
  return -1;
}

int LevelSelectionBackScene(const ServerGameData* remote, int32_t notDirect) {
  if (ModeSelection::isCraneMode) return 5;
  const ServerGameData builtIn;
  // The reference avoids copying the record; builtIn is a local that outlives its use here.
  const ServerGameData& r = remote ? *remote : builtIn;
  int32_t skip = -1;  // -1: no mode that can skip the vehicle screen
  if (ModeSelection::isPlazaMode) {
    skip = r.VS_Skip_Plaza;
  } else if (ModeSelection::isProPlazaMode) {
    skip = r.VS_Skip_ProPlaza;
  } else if (ModeSelection::isClassicMode) {
    skip = r.VS_Skip_Classic;
  } else if (ModeSelection::isTrickyMode) {
    skip = r.VS_Skip_Tricky;
  }
  // With a skip switch of 0, notDirect 0 leads to 3, 1 leads to 2 and any other value leads to 4.
  // The starting value -1 keeps modes without a switch out of the first case.
  if (skip == 0 && notDirect == 0) return 3;
  return notDirect == 1 ? 2 : 4;
}

int VehicleSelectionNextScene(int current) {
  return current + (ModeSelection::isCraneMode ? 1 : 2);
}

namespace {

// The length of the UTF-8 sequence starting at `s[i]` and its code point; 0 when it is not
// valid (a stray continuation byte, a truncated or overlong sequence, a surrogate).
size_t DecodeOne(std::string_view s, size_t i, char32_t* cp) {
  const auto b = static_cast<unsigned char>(s[i]);
  size_t n = 0;
  char32_t c = 0;
  if (b < 0x80) {
    *cp = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    n = 2;
    c = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    n = 3;
    c = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    n = 4;
    c = b & 0x07;
  } else {
    return 0;
  }
  // Must come before the loop, which would otherwise read past the end of a sequence cut short.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto cb = static_cast<unsigned char>(s[i + k]);
    if ((cb & 0xC0) != 0x80) return 0;
    c = (c << 6) | (cb & 0x3F);
  }
  // Smallest code point for each sequence length, indexed by n. The bytes C0 80 decode to 0 with n
  // = 2, which is below 0x80, so this overlong form is refused.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *cp = c;
  return n;
}

// Covers both ASCII and C1 controls, plus the Unicode line and paragraph separators, which could
// break a name over two lines.
bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

// The range runs up to the zero-width space 0x200B, so a name made only of invisible characters
// still counts as empty.
bool IsSpace(char32_t c) {
  return c == ' ' || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200B);
}

}  // namespace

size_t NameLength(std::string_view text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++count) {
    char32_t c = 0;
    const size_t n = DecodeOne(text, i, &c);
    // A bad byte moves the index by one; adding the returned 0 would loop forever.
    i += n == 0 ? 1 : n;
  }
  return count;
}

std::string LimitName(std::string_view text, size_t max) {
  size_t i = 0;
  for (size_t count = 0; i < text.size() && count < max; ++count) {
    char32_t c = 0;
    const size_t n = DecodeOne(text, i, &c);
    i += n == 0 ? 1 : n;
  }
  return std::string(text.substr(0, i));
}

// Encoding and control errors are returned as soon as they are met, while the other results wait
// for the end of the text. Ten spaces therefore give Empty, not TooLong.
NameCheck CheckPlayerName(std::string_view name) {
  bool printable = false;
  size_t count = 0;
  for (size_t i = 0; i < name.size(); ++count) {
    char32_t c = 0;
    const size_t n = DecodeOne(name, i, &c);
    if (n == 0) return NameCheck::BadEncoding;
    if (IsControl(c)) return NameCheck::ControlCharacter;
    if (!IsSpace(c)) printable = true;
    i += n;
  }
  if (!printable) return NameCheck::Empty;
  if (count > kMaxNameLength) return NameCheck::TooLong;
  return NameCheck::Ok;
}

std::optional<int32_t> ParseCurrencyEarned(std::string_view report) {
  static constexpr std::string_view kMember = "\"currencyEarned\"";
  for (size_t at = report.find(kMember); at != std::string_view::npos;
       at = report.find(kMember, at + 1)) {
    size_t i = at + kMember.size();
    // The colon must directly follow the closing quote; otherwise the search goes on with the next
    // occurrence.
    if (i >= report.size() || report[i] != ':') continue;
    ++i;
    while (i < report.size() &&
           (report[i] == ' ' || report[i] == '\t' || report[i] == '\n' || report[i] == '\r'))
      ++i;
    const size_t first = i;
    int64_t value = 0;
    bool tooBig = false;
    while (i < report.size() && report[i] >= '0' && report[i] <= '9') {
      value = value * 10 + (report[i] - '0');
      if (value > std::numeric_limits<int32_t>::max()) tooBig = true;
      // Pinning the value keeps the next multiplication by ten inside 64 bits, however many digits
      // follow.
      if (tooBig) value = std::numeric_limits<int32_t>::max();
      ++i;
    }
    // No digit here, as with a quoted or negative number, moves on to the next occurrence, whereas
    // a number that is too big ends the search.
    if (i == first) continue;
    if (tooBig) return std::nullopt;
    return static_cast<int32_t>(value);
  }
  return std::nullopt;
}

std::string NewUserId() {
  std::random_device rd;
  // Each draw of the device fills 32 bits, so two are joined into the 64-bit seed.
  std::mt19937_64 rng((static_cast<uint64_t>(rd()) << 32) ^ rd());
  uint64_t hi = rng(), lo = rng();
  hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;  // version 4
  lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;  // the standard variant
  return fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", hi >> 32, (hi >> 16) & 0xFFFF,
                     hi & 0xFFFF, lo >> 48, lo & 0xFFFFFFFFFFFFull);
}

}  // namespace menu
