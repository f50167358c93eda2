#pragma once
// The puzzle's level texts: the block record, the hint record, their containers, the JSON
// wrapper form both texts use, and the per-level record that holds the two texts.
//
// Both texts are a JSON object with one member "private_ad" whose value is an array of
// records. A block text with k blocks has k + 1 elements: the last element is not a block and
// is never placed. The first element is always the main block, whatever its "blockMain" says.
// Absent members keep their defaults (false or 0); members with other names are ignored.
//
// JSON parsing lives in the .cpp file only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One block of a level, as authored. Coordinates are the first (lowest) cell.
struct BlockInfor {
  bool blockMain = false;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;

  // True when the block is horizontal (slides along its row): width >= height.
  bool IsPortrait() const { return width >= height; }
  // The larger of width and height.
  int32_t GetMax() const { return width > height ? width : height; }
  // The main block is always a horizontal block of two cells.
  int32_t GetWidth() const { return blockMain ? 2 : width; }
  int32_t GetHeight() const { return blockMain ? 1 : height; }
  // Index into the per-length artwork: 0 for the main block, GetMax() - 1 otherwise.
  int32_t GetImagePosition() const { return blockMain ? 0 : GetMax() - 1; }

  bool operator==(const BlockInfor&) const = default;
};

// One step of a level's solution: slide block `blockIndex` by `numberMove` cells along its
// axis (positive toward higher x for a horizontal block, higher y for a vertical one).
struct HintInfor {
  int32_t blockIndex = 0;
  int32_t numberMove = 0;

  bool operator==(const HintInfor&) const = default;
};

// The parsed block text: every element of the array, the trailing one included.
struct RedevudIziLevelData {
  std::vector<BlockInfor> blockInfors;
  // The list written back as a block text in the wrapper form.
  std::string GetData() const;
};

// The parsed hint text.
struct HintContainer {
  std::vector<HintInfor> hints;
};

// Reads and writes the wrapper form {"private_ad":[...]}.
// FromJson returns false and fills `error` (when given) on a text that is not JSON, has no
// "private_ad" array, or holds an element that is not an object or a member of the wrong type.
// `out` is left untouched on failure.
struct JsonHelper {
  static bool FromJson(std::string_view text, std::vector<BlockInfor>* out,
                       std::string* error = nullptr);
  static bool FromJson(std::string_view text, std::vector<HintInfor>* out,
                       std::string* error = nullptr);
  static std::string ToJson(const std::vector<BlockInfor>& records);
  static std::string ToJson(const std::vector<HintInfor>& records);
};

// One level of a pack: its two texts, the parsed records (empty until loaded) and its place in
// the pack list. The parsed records are parsed at most once and then shared by board play and
// the level-list preview.
struct Level {
  int32_t levelStage = 0;      // level number within its pack, from 1
  int32_t levelShowStage = 0;  // level number through all packs, from 1
  int32_t gameMode = 0;        // the pack's id
  int32_t star = 0;            // best stars held in memory
  int32_t valueAddTotalStar = 0;
  std::string data;      // block text
  std::string hintData;  // hint text
  RedevudIziLevelData levelData;
  HintContainer hintContainer;

  // LoadHint, then LoadBlock. Returns false when either text does not parse.
  bool Load(std::string* error = nullptr);
  // Parses hintData unless hints are already held. A text that does not parse leaves the list
  // empty and returns false.
  bool LoadHint(std::string* error = nullptr);
  // Parses data unless blocks are already held. A text that does not parse leaves the list
  // empty and returns false.
  bool LoadBlock(std::string* error = nullptr);
};

namespace puzzle {

// The record written as the last element of a block text. It is never read as a block.
BlockInfor TrailingElement();

// Checks that a block list (trailing element included) can be placed on the board: at least
// one block, every block's cells on the board, no two blocks sharing a cell, and the main
// block in the exit row. Coordinates above 5 count as 5, as the board places them. Returns an
// empty text when the list is sound, else a message naming the block ("block 2 (x 4, y 1,
// width 3, height 1) reaches past column 5").
std::string ValidateBlocks(const std::vector<BlockInfor>& blocks);

// The most cells one step can move a block: a board side less the shortest block.
inline constexpr int32_t kMaxStepCells = 4;

// Checks a hint list against the number of blocks of its level: every index names a placed
// block and every step moves at least one cell and at most kMaxStepCells. Returns an empty text
// when sound.
std::string ValidateHintIndices(const std::vector<HintInfor>& hints, int blockCount);

// Parses and validates a level's two texts. Fills `blocks` and `hints` and returns an empty
// text when both are sound, else the first problem found, prefixed with "block text: " or
// "hint text: ".
std::string ParseLevelTexts(std::string_view data, std::string_view hintData,
                            std::vector<BlockInfor>* blocks, std::vector<HintInfor>* hints);

}  // namespace puzzle
