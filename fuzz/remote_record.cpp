// The remote configuration text onto the live record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "state/server_game_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  static const ServerGameData current;
  ServerGameData out;
  out.NOH = 12345;
  auto r = ServerGameData::Parse(text, current, out);
  if (!r.ok && (out.NOH != 12345 || !r.problems.empty())) __builtin_trap();  // untouched
  if (r.problems.size() > ServerGameData::kMaxProblems + 1) __builtin_trap();
  if (r.ok) {
    // The record's own text gives it back.
    ServerGameData again;
    if (!ServerGameData::Parse(out.ToJson(), current, again).ok) __builtin_trap();
  }
  return 0;
}
