// The verb table and the small helpers that verbs share.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <set>

#include "app/play/play_api.h"
#include "app/play/play_internal.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/scene.h"

namespace play {
namespace detail {

std::map<std::string, VerbEntry, std::less<>>& Registered() {
  static std::map<std::string, VerbEntry, std::less<>> table;
  return table;
}

}  // namespace detail

VerbRegistrar::VerbRegistrar(const char* verb, VerbFn fn, const char* usage) {
  detail::Registered()[verb] = detail::VerbEntry{std::move(fn), usage ? usage : ""};
}

std::vector<eng::GameObject*> FindObjects(std::string_view name) {
  return eng::GameObject::FindAllByPath(name, /*includeInactive=*/true);
}

bool ParseInt(std::string_view text, int* out) {
  if (text.empty()) return false;
  if (text.front() == '+') text.remove_prefix(1);
  int v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size()) return false;
  *out = v;
  return true;
}

bool ParseFloat(std::string_view text, float* out) {
  if (text.empty()) return false;
  std::string s(text);
  char* end = nullptr;
  float v = std::strtof(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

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
  std::map<std::string, std::string> lines;
  for (auto& b : detail::Builtins()) lines[b.verb] = b.usage;
  for (auto& [verb, e] : detail::Registered())
    if (!lines.contains(verb)) lines[verb] = e.usage;
  std::string out;
  for (auto& [verb, usage] : lines) out += verb + (usage.empty() ? "" : " " + usage) + "\n";
  for (auto& v : ContractVerbs())
    if (!lines.contains(v)) out += v + "   (not available yet)\n";
  return out;
}

}  // namespace play
