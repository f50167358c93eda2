// The verb table and the small helpers that verbs share.
#include "engine/play_verbs.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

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
  return "usage: " + line.verb + (line.usage.empty() ? "" : " " + line.usage);
}

}  // namespace play
