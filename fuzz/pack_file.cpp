// A puzzle pack file as the game and `tightspot-puzzle verify` read it: the whole file, then the
// check of the first playable levels (hint replay and solver).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "puzzle/model/pack_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  puzzle::PackFile file;
  std::vector<std::string> messages;
  bool loaded = puzzle::LoadPackText(text, "fuzz.json", &file, &messages);
  if (!loaded && !file.packs.empty()) __builtin_trap();  // a refused file loads nothing
  int checked = 0;
  for (const puzzle::PackRecord& pack : file.packs) {
    (void)puzzle::PackLabel(pack, 0);
    for (const puzzle::PackLevel& level : pack.levels) {
      if (!level.playable || checked >= 4) continue;
      ++checked;
      puzzle::LevelCheck check = puzzle::CheckLevel(level.data, level.hintData);
      if (check.ok && check.hintMoves != check.optimalMoves) __builtin_trap();
    }
  }
  // What the tools write reads back the same.
  if (loaded) {
    puzzle::PackFile again;
    if (!puzzle::LoadPackText(puzzle::WritePackText(file), "again.json", &again, nullptr) ||
        again.packs.size() != file.packs.size())
      __builtin_trap();
  }
  return 0;
}
