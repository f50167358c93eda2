#pragma once
// The one way the game reads a JSON text from outside (settings, key bindings, puzzle packs,
// remote text, layouts, levels). On top of the JSON grammar it refuses nesting deeper than a
// fixed limit (checked before anything walks the tree, so no recursive walk can overflow the
// stack), a NUL byte anywhere, and anything but white space after the value. Errors say where:
// "line 3, column 14: ...".

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace util {

// Deeper than any file the game writes or reads by design (layouts nest about a dozen levels).
inline constexpr int kMaxJsonDepth = 64;
// Larger than any file the game reads by design; a bigger one is refused before it is read.
inline constexpr std::size_t kMaxJsonFileBytes = 64u << 20;

// Parses `text`. On success returns the value and leaves *error empty; on failure returns a
// discarded value and sets *error (when given) to "line L, column C: what was wrong".
nlohmann::json ParseJson(std::string_view text, std::string* error = nullptr,
                         int maxDepth = kMaxJsonDepth);

// Reads and parses the file at `path`. On failure *error (when given) names the file:
// "PATH: cannot be read", "PATH: line L, column C: what was wrong".
nlohmann::json ParseJsonFile(const std::string& path, std::string* error = nullptr,
                             int maxDepth = kMaxJsonDepth,
                             std::size_t maxBytes = kMaxJsonFileBytes);

// The checks ParseJson makes before the grammar (nesting depth and NUL bytes), for a reader
// that walks the text itself (a SAX handler). Empty when the text passes, else
// "line L, column C: what was wrong".
std::string CheckJsonText(std::string_view text, int maxDepth = kMaxJsonDepth);

// "line L, column C: REASON" for a JSON library error at byte offset `at` of `text`, with the
// library's own preamble dropped and the reason cut short (it may quote the text).
std::string JsonErrorText(std::string_view text, std::size_t at, std::string_view libraryWhat);

// Member `name` of object `j` when it is a text (a number), else `def`: unlike json::value it
// never throws on a member of another kind.
std::string TextMember(const nlohmann::json& j, std::string_view name, std::string_view def = {});
double NumberMember(const nlohmann::json& j, std::string_view name, double def = 0.0);

// "line L, column C" of byte offset `at` in `text` (both counted from 1).
std::string LineColumn(std::string_view text, std::size_t at);

// `s` cut to at most `max` bytes (never inside a UTF-8 sequence), with "..." and the number of
// bytes left out when cut, so a message that quotes outside text stays short.
std::string Clip(std::string_view s, std::size_t max = 60);

}  // namespace util
