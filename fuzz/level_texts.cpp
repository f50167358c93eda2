// A level's two texts (block text, then hint text after the first newline), parsed, validated,
// replayed and solved as the pack check does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "puzzle/model/board.h"
#include "puzzle/model/level_format.h"
#include "puzzle/model/pack_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t cut = input.find('\n');
  std::string_view blocks = input.substr(0, cut);
  std::string_view hints =
      cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  std::vector<BlockInfor> b;
  std::vector<HintInfor> h;
  std::string why = puzzle::ParseLevelTexts(blocks, hints, &b, &h);
  if (why.empty()) {
    // A sound level places, and its hints replay without overflow whatever they hold.
    auto board = puzzle::Board::Place(b);
    if (!board) __builtin_trap();
    puzzle::Board replay = *board;
    (void)puzzle::ReplayHints(&replay, h);
    // Written back, the texts read the same.
    std::vector<BlockInfor> b2;
    std::vector<HintInfor> h2;
    if (!JsonHelper::FromJson(JsonHelper::ToJson(b), &b2) || b2 != b) __builtin_trap();
    if (!JsonHelper::FromJson(JsonHelper::ToJson(h), &h2) || h2 != h) __builtin_trap();
    (void)puzzle::CheckLevel(blocks, hints);
  }
  // The game's own lazy loading of the same texts.
  Level level;
  level.data = std::string(blocks);
  level.hintData = std::string(hints);
  std::string error;
  (void)level.Load(&error);
  return 0;
}
