#include "util/json_read.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <filesystem>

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
  std::size_t cut = max;
  // Back off to the start of a UTF-8 sequence, so the clipped text stays valid UTF-8.
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  return std::string(s.substr(0, cut)) + "... (" + std::to_string(s.size() - cut) + " more bytes)";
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

// The library's DOM builder, but an error (a syntax error or a number too large, which the
// library reports as different exception kinds) is kept with its offset instead of thrown.
class DomReader : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
 public:
  explicit DomReader(nlohmann::json& root)
      : nlohmann::detail::json_sax_dom_parser<nlohmann::json>(root, /*allow_exceptions=*/false) {}
  template <class Exception>
  bool parse_error(std::size_t position, const std::string&, const Exception& ex) {
    failed = true;
    at = position > 0 ? position - 1 : 0;  // the library counts the byte it stopped at from 1
    what = ex.what();
    return false;
  }
  bool failed = false;
  std::size_t at = 0;
  std::string what;
};

}  // namespace

std::string CheckJsonText(std::string_view text, int maxDepth) {
  std::string what;
  std::size_t bad = ScanDepth(text, maxDepth, &what);
  if (bad == std::string_view::npos) return {};
  return LineColumn(text, bad) + ": " + what;
}

std::string JsonErrorText(std::string_view text, std::size_t at, std::string_view libraryWhat) {
  // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..." -> the
  // part after the id and the library's own position; the position is counted here.
  std::string_view reason = libraryWhat;
  if (reason.rfind("[json.exception", 0) == 0) {
    if (auto close = reason.find("] "); close != std::string_view::npos)
      reason.remove_prefix(close + 2);
  }
  if (reason.rfind("parse error", 0) == 0) {
    if (auto colon = reason.find(": "); colon != std::string_view::npos)
      reason.remove_prefix(colon + 2);
  }
  return LineColumn(text, at) + ": " + Clip(reason, 160);
}

nlohmann::json ParseJson(std::string_view text, std::string* error, int maxDepth) {
  if (error) error->clear();
  std::string bad = CheckJsonText(text, maxDepth);
  if (!bad.empty()) {
    if (error) *error = std::move(bad);
    return nlohmann::json(nlohmann::json::value_t::discarded);
  }
  nlohmann::json root;
  DomReader reader(root);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text.begin(), text.end(), &reader);
  } catch (const nlohmann::json::exception& e) {  // the reader keeps errors; belt and braces
    reader.failed = true;
    reader.what = e.what();
  }
  if (!ok || reader.failed) {
    if (error) *error = JsonErrorText(text, reader.at, reader.what);
    return nlohmann::json(nlohmann::json::value_t::discarded);
  }
  return root;
}

std::string TextMember(const nlohmann::json& j, std::string_view name, std::string_view def) {
  if (!j.is_object()) return std::string(def);
  auto it = j.find(name);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string(def);
}

double NumberMember(const nlohmann::json& j, std::string_view name, double def) {
  if (!j.is_object()) return def;
  auto it = j.find(name);
  return it != j.end() && it->is_number() ? it->get<double>() : def;
}

nlohmann::json ParseJsonFile(const std::string& path, std::string* error, int maxDepth,
                             std::size_t maxBytes) {
  auto fail = [&](const std::string& why) {
    if (error) *error = path + ": " + why;
    return nlohmann::json(nlohmann::json::value_t::discarded);
  };
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return fail("cannot be read (a directory)");
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot be read");
  auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > maxBytes)
    return fail("is " + std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) +
                " read");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return fail("cannot be read");
  std::string why;
  nlohmann::json j = ParseJson(text, &why, maxDepth);
  if (j.is_discarded()) return fail(why);
  if (error) error->clear();
  return j;
}

}  // namespace util
