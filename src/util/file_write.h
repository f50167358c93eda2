#pragma once
// Writing a file whole or not at all.

#include <string>
#include <string_view>

namespace util {

// Writes `bytes` to PATH.tmp and renames it over `path`, so that a run stopped or crashed while
// writing leaves the last whole file. On failure returns false and sets *error (when given):
// "cannot write PATH.tmp" or "cannot replace PATH: REASON".
bool WriteFileReplacing(const std::string& path, std::string_view bytes,
                        std::string* error = nullptr);

}  // namespace util
