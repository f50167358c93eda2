// The verb table and the small helpers that verbs share.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>

#include "app/play/play_api.h"
#include "app/play/play_internal.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/scene.h"

namespace play {
namespace detail {

// The table is a function-local static, built on the first call. Registrars that run during static
// initialisation in other source files therefore find it constructed, whatever order those files
// start in.
std::map<std::string, VerbEntry, std::less<>>& Registered() {
  static std::map<std::string, VerbEntry, std::less<>> table;
  return table;
}

}  // namespace detail

// A null usage is stored as empty text, and registering a verb a second time replaces its first
// entry.
VerbRegistrar::VerbRegistrar(const char* verb, VerbFn fn, const char* usage) {
  detail::Registered()[verb] = detail::VerbEntry{std::move(fn), usage ? usage : ""};
}

std::vector<eng::GameObject*> FindObjects(std::string_view name) {
  return eng::GameObject::FindAllByPath(name, /*includeInactive=*/true);
}

namespace {

// The one number grammar of play scripts: an optional sign, digits with an optional point and
// fraction (or a point and a fraction), an optional exponent. Nothing else: no second sign, no
// blanks, no hexadecimal, no "inf" or "nan". `integer` allows only the sign and digits.
bool WellFormedNumber(std::string_view t, bool integer) {
  // The index moves through the text once; each part consumes what it matches, and the text is
  // well formed if nothing is left over.
  size_t i = 0;
  auto digits = [&] {
    size_t from = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i > from;
  };
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  bool whole = digits();
  // For "12.5" the digits stop at index 2 of 4, so it is no integer.
  if (integer) return whole && i == t.size();
  bool fraction = false;
  if (i < t.size() && t[i] == '.') {
    ++i;
    fraction = digits();
  }
  // "5." and ".5" pass because one side has digits; a lone "." has none and fails.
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
  // The grammar lets 2147483648 through, but from_chars reports it as out of range for a 32-bit
  // int.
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
  // The range is tested while the value is still a double, since converting one that a float
  // cannot hold is undefined. 1e39 is refused here.
  if (!ParseNumber(text, &v) || std::fabs(v) > std::numeric_limits<float>::max()) return false;
  *out = static_cast<float>(v);
  return true;
}

// A registered usage wins over a built-in one; with neither, the bare verb is shown.
std::string Usage(const Line& line) {
  auto& reg = detail::Registered();
  if (auto it = reg.find(line.verb); it != reg.end() && !it->second.usage.empty())
    return "usage: " + line.verb + " " + it->second.usage;
  for (auto& b : detail::Builtins())
    if (line.verb == b.verb)
      return std::string("usage: ") + b.verb + (*b.usage ? " " : "") + b.usage;
  return "usage: " + line.verb;
}

bool HasVerb(std::string_view verb) {
  for (auto& b : detail::Builtins())
    if (verb == b.verb) return true;
  // The map's transparent comparison lets a string_view be looked up without building a string.
  return detail::Registered().contains(verb);
}

const std::vector<std::string>& ContractVerbs() {
  static const std::vector<std::string> verbs = {
      "remote",        "ads",          "drive",        "place",           "autopilot",
      "drag",          "packs",        "expect event", "expect no-event", "expect count",
      "expect remote", "expect panel", "expect block"};
  return verbs;
}

std::string VerbHelp() {
  // Built-in verbs go in first and are not overwritten, and the map puts the lines in alphabetical
  // order.
  std::map<std::string, std::string> lines;
  for (auto& b : detail::Builtins()) lines[b.verb] = b.usage;
  for (auto& [verb, e] : detail::Registered())
    if (!lines.contains(verb)) lines[verb] = e.usage;
  std::string out;
  for (auto& [verb, usage] : lines) out += verb + (usage.empty() ? "" : " " + usage) + "\n";
  // Contract verbs that neither table has are listed last.
  for (auto& v : ContractVerbs())
    if (!lines.contains(v)) out += v + "   (not available yet)\n";
  return out;
}

}  // namespace play
