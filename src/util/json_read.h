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

// Parses `text`. On success returns the value and leaves *error empty; on failure returns a
// discarded value and sets *error (when given) to "line L, column C: what was wrong".
nlohmann::json ParseJson(std::string_view text, std::string* error = nullptr,
                         int maxDepth = kMaxJsonDepth);

// "line L, column C" of byte offset `at` in `text` (both counted from 1).
std::string LineColumn(std::string_view text, std::size_t at);

// `s` cut to at most `max` bytes, with "..." and the number of bytes left out when cut, so a
// message that quotes outside text stays short.
std::string Clip(std::string_view s, std::size_t max = 60);

}  // namespace util
