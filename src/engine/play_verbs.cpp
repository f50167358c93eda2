// The verb table and the small helpers that verbs share.
#include "engine/play_verbs.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/game_object.h"

namespace play {

bool VerbTable::Add(std::string verb, VerbFn fn, std::string usage) {
  if (Find(verb)) return false;
  entries_.push_back(Entry{std::move(verb), std::move(fn), std::move(usage)});
  return true;
}

const VerbTable::Entry* VerbTable::Find(std::string_view verb) const {
  for (const Entry& e : entries_)
    if (e.verb == verb) return &e;
  return nullptr;
}

std::vector<eng::GameObject*> FindObjects(std::string_view name) {
  return eng::GameObject::FindAllByPath(name, /*includeInactive=*/true);
}

namespace {

// The one number grammar of play scripts: an optional sign, digits with an optional point and
// fraction (or a point and a fraction), an optional exponent. Nothing else: no second sign, no
// blanks, no hexadecimal, no "inf" or "nan". `integer` allows only the sign and digits.
bool WellFormedNumber(std::string_view t, bool integer) {
  size_t i = 0;
  auto digits = [&] {
    size_t from = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i > from;
  };
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  bool whole = digits();
  if (integer) return whole && i == t.size();
  bool fraction = false;
  if (i < t.size() && t[i] == '.') {
    ++i;
    fraction = digits();
  }
  if (!whole && !fraction) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == t.size();
}

// from_chars takes no leading '+'.
std::string_view DropPlus(std::string_view t) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  return t;
}

}  // namespace

bool ParseInt(std::string_view text, int* out) {
  if (!WellFormedNumber(text, true)) return false;
  text = DropPlus(text);
  int v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size()) return false;  // out of range
  *out = v;
  return true;
}

bool ParseNumber(std::string_view text, double* out) {
  if (!WellFormedNumber(text, false)) return false;
  text = DropPlus(text);
  double v = 0.0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool ParseFloat(std::string_view text, float* out) {
  double v = 0.0;
  if (!ParseNumber(text, &v) || std::fabs(v) > std::numeric_limits<float>::max()) return false;
  *out = static_cast<float>(v);
  return true;
}

std::string Usage(const Line& line) {
  return "usage: " + line.verb + (line.usage.empty() ? "" : " " + line.usage);
}

}  // namespace play
