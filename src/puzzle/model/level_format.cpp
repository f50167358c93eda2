/*
 * Turns a level's block text and hint text into records, writes records back as text, and checks
 * that the records can be played. Both FromJson overloads take the array from ParseWrapper, read
 * its elements with the member readers, and hand the list over once every element has passed.
 * Level keeps the parsed lists beside their texts and parses a text only while its list is empty.
 * ParseLevelTexts goes further than Level::Load: it also places the blocks on a board and checks
 * the hint steps against the number of blocks.
 */
#include "puzzle/model/level_format.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "puzzle/model/board.h"
#include "util/json_read.h"

using nlohmann::json;

namespace {

// Both ToJson writers and two messages below spell this name out, so a new name has to be changed
// there too.
constexpr const char* kWrapperMember = "private_ad";

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// Reads the "private_ad" array of a wrapper text. Returns nullptr and sets `error` when the
// text is not in the wrapper form.
bool ParseWrapper(std::string_view text, json* array, std::string* error) {
  std::string why;
  json doc = util::ParseJson(text, &why);
  if (doc.is_discarded()) {
    SetError(error, "not valid JSON: " + why);
    return false;
  }
  // A bare array such as [1] stops here, so it gets its own message instead of the one about a
  // missing member.
  if (!doc.is_object()) {
    SetError(error, "not a JSON object");
    return false;
  }
  auto it = doc.find(kWrapperMember);
  if (it == doc.end()) {
    SetError(error, "no \"private_ad\" member");
    return false;
  }
  if (!it->is_array()) {
    SetError(error, "\"private_ad\" is not an array");
    return false;
  }
  *array = std::move(*it);
  return true;
}

// Writes `out` only when the member is present and fits. The literal 1.0 is refused too, because
// nlohmann stores it as a floating-point number.
bool ReadInt(const json& object, const char* name, size_t element, int32_t* out,
             std::string* error) {
  auto it = object.find(name);
  if (it == object.end()) return true;  // absent: keeps the default
  if (!it->is_number_integer()) {
    SetError(error, "element " + std::to_string(element) + ": \"" + name + "\" is not an integer");
    return false;
  }
  // nlohmann stores a parsed non-negative integer as unsigned. It is compared as such because
  // 18446744073709551615 read as int64_t would turn into -1 and pass the range test below.
  if (it->is_number_unsigned()) {
    auto v = it->get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
      SetError(error, "element " + std::to_string(element) + ": \"" + name + "\" is out of range");
      return false;
    }
    *out = static_cast<int32_t>(v);
    return true;
  }
  // Among parsed numbers only negative ones get here: -2147483648 is accepted, -2147483649 is not.
  auto v = it->get<int64_t>();
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
    SetError(error, "element " + std::to_string(element) + ": \"" + name + "\" is out of range");
    return false;
  }
  *out = static_cast<int32_t>(v);
  return true;
}

// Accepts only the literals true and false; 0 and 1 are numbers and are refused.
bool ReadBool(const json& object, const char* name, size_t element, bool* out, std::string* error) {
  auto it = object.find(name);
  if (it == object.end()) return true;
  if (!it->is_boolean()) {
    SetError(error, "element " + std::to_string(element) + ": \"" + name + "\" is not a boolean");
    return false;
  }
  *out = it->get<bool>();
  return true;
}

bool CheckObject(const json& element, size_t index, std::string* error) {
  if (element.is_object()) return true;
  SetError(error, "element " + std::to_string(index) + " is not an object");
  return false;
}

}  // namespace

bool JsonHelper::FromJson(std::string_view text, std::vector<BlockInfor>* out, std::string* error) {
  json array;
  if (!ParseWrapper(text, &array, error)) return false;
  // Filled aside and moved to `out` at the end, so that a bad element halfway leaves no partial
  // list with the caller. An array without elements succeeds and gives an empty list.
  std::vector<BlockInfor> records;
  records.reserve(array.size());
  for (size_t i = 0; i < array.size(); ++i) {
    const json& e = array[i];
    if (!CheckObject(e, i, error)) return false;
    BlockInfor b;
    // The chain stops at the first bad member, so the message names that one and no later read
    // replaces it.
    if (!ReadBool(e, "blockMain", i, &b.blockMain, error) || !ReadInt(e, "x", i, &b.x, error) ||
        !ReadInt(e, "y", i, &b.y, error) || !ReadInt(e, "width", i, &b.width, error) ||
        !ReadInt(e, "height", i, &b.height, error)) {
      return false;
    }
    records.push_back(b);
  }
  *out = std::move(records);
  return true;
}

// Checks the form only: an index or step of any int32_t value passes here and is judged by
// ValidateHintIndices.
bool JsonHelper::FromJson(std::string_view text, std::vector<HintInfor>* out, std::string* error) {
  json array;
  if (!ParseWrapper(text, &array, error)) return false;
  std::vector<HintInfor> records;
  records.reserve(array.size());
  for (size_t i = 0; i < array.size(); ++i) {
    const json& e = array[i];
    if (!CheckObject(e, i, error)) return false;
    HintInfor h;
    if (!ReadInt(e, "blockIndex", i, &h.blockIndex, error) ||
        !ReadInt(e, "numberMove", i, &h.numberMove, error)) {
      return false;
    }
    records.push_back(h);
  }
  *out = std::move(records);
  return true;
}

std::string JsonHelper::ToJson(const std::vector<BlockInfor>& records) {
  // Written by hand so that the members keep the record's field order.
  std::string s = "{\"private_ad\":[";
  for (size_t i = 0; i < records.size(); ++i) {
    const BlockInfor& b = records[i];
    if (i) s += ',';
    s += "{\"blockMain\":";
    s += b.blockMain ? "true" : "false";
    s += ",\"x\":" + std::to_string(b.x) + ",\"y\":" + std::to_string(b.y) +
         ",\"width\":" + std::to_string(b.width) + ",\"height\":" + std::to_string(b.height) + "}";
  }
  s += "]}";
  return s;
}

std::string JsonHelper::ToJson(const std::vector<HintInfor>& records) {
  std::string s = "{\"private_ad\":[";
  for (size_t i = 0; i < records.size(); ++i) {
    if (i) s += ',';
    s += "{\"blockIndex\":" + std::to_string(records[i].blockIndex) +
         ",\"numberMove\":" + std::to_string(records[i].numberMove) + "}";
  }
  s += "]}";
  return s;
}

std::string RedevudIziLevelData::GetData() const {
  return JsonHelper::ToJson(blockInfors);
}

bool Level::Load(std::string* error) {
  bool hintsOk = LoadHint(error);
  // Both texts are tried even when the first fails. The block message is held apart so that, when
  // both fail, the caller still gets the hint message.
  std::string blockError;
  bool blocksOk = LoadBlock(&blockError);
  if (!blocksOk && hintsOk) SetError(error, blockError);
  return hintsOk && blocksOk;
}

bool Level::LoadHint(std::string* error) {
  // A filled list counts as loaded, so a later change to hintData has no effect until the list is
  // cleared. A text with an empty array leaves no sign that it was read and is parsed anew on each
  // call.
  if (!hintContainer.hints.empty()) return true;
  std::vector<HintInfor> parsed;
  std::string why;
  if (!JsonHelper::FromJson(hintData, &parsed, &why)) {
    SetError(error, "hint text: " + why);
    return false;
  }
  hintContainer.hints.insert(hintContainer.hints.end(), parsed.begin(), parsed.end());
  return true;
}

bool Level::LoadBlock(std::string* error) {
  // The same rule as for hints. Success means only that the text parsed; whether the blocks fit
  // the board is not tested on this path.
  if (!levelData.blockInfors.empty()) return true;
  std::vector<BlockInfor> parsed;
  std::string why;
  if (!JsonHelper::FromJson(data, &parsed, &why)) {
    SetError(error, "block text: " + why);
    return false;
  }
  levelData.blockInfors.insert(levelData.blockInfors.end(), parsed.begin(), parsed.end());
  return true;
}

namespace puzzle {

BlockInfor TrailingElement() {
  return BlockInfor{false, 0, 0, 0, 0};
}

// The placed board is dropped; Board::Place is called here for its message alone.
std::string ValidateBlocks(const std::vector<BlockInfor>& blocks) {
  std::string error;
  Board::Place(blocks, &error);
  return error;
}

std::string ValidateHintIndices(const std::vector<HintInfor>& hints, int blockCount) {
  for (size_t i = 0; i < hints.size(); ++i) {
    const HintInfor& h = hints[i];
    // With blockCount 3 the indices 0 to 2 pass. Index 3, the trailing element's place in that
    // block text, is refused.
    if (h.blockIndex < 0 || h.blockIndex >= blockCount) {
      return "step " + std::to_string(i) + " names block " + std::to_string(h.blockIndex) +
             " but the level has " + std::to_string(blockCount) + " blocks";
    }
    if (h.numberMove == 0) return "step " + std::to_string(i) + " moves no cell";
    // No block can slide further than the board is wide; a larger step is a broken text, and
    // refusing it here keeps the replay's arithmetic far from overflow.
    if (h.numberMove < -kMaxStepCells || h.numberMove > kMaxStepCells) {
      return "step " + std::to_string(i) + " moves " + std::to_string(h.numberMove) +
             " cells, more than the " + std::to_string(kMaxStepCells) + " a block can move";
    }
  }
  return {};
}

// The blocks come first because the hint check needs their number. A bad hint text leaves `blocks`
// already filled, so the returned text, not the state of the lists, tells whether the level is
// sound.
std::string ParseLevelTexts(std::string_view data, std::string_view hintData,
                            std::vector<BlockInfor>* blocks, std::vector<HintInfor>* hints) {
  std::string why;
  if (!JsonHelper::FromJson(data, blocks, &why)) return "block text: " + why;
  why = ValidateBlocks(*blocks);
  if (!why.empty()) return "block text: " + why;
  if (!JsonHelper::FromJson(hintData, hints, &why)) return "hint text: " + why;
  // The trailing element is not counted: a text of 4 elements has 3 blocks, so its hints may name
  // 0 to 2.
  why = ValidateHintIndices(*hints, static_cast<int>(blocks->size()) - 1);
  if (!why.empty()) return "hint text: " + why;
  return {};
}

}  // namespace puzzle
