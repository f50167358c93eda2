#include "util/json_read.h"

#include <algorithm>

namespace util {

std::string LineColumn(std::string_view text, std::size_t at) {
  at = std::min(at, text.size());
  std::size_t line = 1, lineStart = 0;
  for (std::size_t i = 0; i < at; ++i)
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  return "line " + std::to_string(line) + ", column " + std::to_string(at - lineStart + 1);
}

std::string Clip(std::string_view s, std::size_t max) {
  if (s.size() <= max) return std::string(s);
  return std::string(s.substr(0, max)) + "... (" + std::to_string(s.size() - max) + " more bytes)";
}

namespace {

// One linear pass: the nesting depth outside strings, and NUL bytes anywhere. Returns the
// offset of the first problem, or npos.
std::size_t ScanDepth(std::string_view text, int maxDepth, std::string* what) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\0') {
      *what = "a NUL byte is not allowed in a JSON text";
      return i;
    }
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > maxDepth) {
        *what = "nested deeper than " + std::to_string(maxDepth) + " levels";
        return i;
      }
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return std::string_view::npos;
}

}  // namespace

nlohmann::json ParseJson(std::string_view text, std::string* error, int maxDepth) {
  if (error) error->clear();
  std::string what;
  std::size_t bad = ScanDepth(text, maxDepth, &what);
  if (bad != std::string_view::npos) {
    if (error) *error = LineColumn(text, bad) + ": " + what;
    return nlohmann::json(nlohmann::json::value_t::discarded);
  }
  try {
    return nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    if (error) {
      // The library counts the byte it stopped at from 1; keep only its reason, not its
      // own "[json.exception...] parse error at line..." preamble.
      std::size_t at = e.byte > 0 ? e.byte - 1 : 0;
      std::string reason = e.what();
      auto colon = reason.find(": ");
      if (colon != std::string::npos) reason = reason.substr(colon + 2);
      *error = LineColumn(text, at) + ": " + reason;
    }
    return nlohmann::json(nlohmann::json::value_t::discarded);
  }
}

}  // namespace util
