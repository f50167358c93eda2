#pragma once
// The puzzle's pack file (content/puzzle/packs.json):
//
//   {"layout":2,"packs":[{"nameGameMode":"Beginner","idGameMode":0,"starRequest":0,
//              "levels":[{"data":BLOCK_TEXT,"hintData":HINT_TEXT,"savedAs":[0,1]}, ...]},
//              ...]}
//
// where each BLOCK_TEXT and HINT_TEXT is a level text in the wrapper form, kept as a JSON
// string. Loading never fails on one bad level: the level is kept, marked unplayable, and a
// message names the file, the pack and the level. Only a file that cannot be read or is not in
// this shape at all fails as a whole.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "puzzle/model/level_format.h"

namespace puzzle {

struct PackLevel {
  std::string data;      // block text
  std::string hintData;  // hint text
  bool playable = true;  // false when a text does not parse or the layout cannot be played
  std::string error;     // why the level is unplayable
  // Where the level stood in the first pack layout ("savedAs":[pack, stage]), whose saved
  // progress keys it still owns until the game moves them; -1 when it is new since.
  int32_t savedPack = -1;
  int32_t savedStage = 0;
};

struct PackRecord {
  std::string nameGameMode;
  int32_t idGameMode = 0;  // the pack's position in the list
  int32_t starRequest = 1;
  std::vector<PackLevel> levels;
};

struct PackFile {
  std::vector<PackRecord> packs;
  // 1 for the first layout of five packs; a later layout moves the saved progress of the
  // levels that carry "savedAs" once, when the game first meets it.
  int32_t layout = 1;
};

// "pack \"NAME\" (POSITION)" for messages, the name cut to a bounded length.
std::string PackLabel(const PackRecord& pack, size_t position);

// The shipped pack file.
std::string DefaultPackPath();

// Reads a pack file's text. `source` names the file in messages. Returns false (and leaves
// `out` empty) only when the text is not a pack file at all; problems of single packs and
// levels go to `messages`, one line each, and the rest of the file loads.
bool LoadPackText(std::string_view text, std::string_view source, PackFile* out,
                  std::vector<std::string>* messages);
bool LoadPackFile(const std::string& path, PackFile* out, std::vector<std::string>* messages);

// The file text: one level per line, so that a changed level shows as one changed line.
std::string WritePackText(const PackFile& file);
bool SavePackFile(const std::string& path, const PackFile& file, std::string* error = nullptr);

// Checks a level the way the pack tools do: both texts parse and can be played, the hint list
// replays legally step by step and leaves the main block at the exit, and it is as short as
// the optimal solution.
struct LevelCheck {
  bool ok = false;
  std::string error;
  int hintMoves = 0;
  int optimalMoves = -1;  // -1 when the level has no solution (or does not parse)
  int64_t statesExplored = 0;
  std::string board;  // the start position as a board string, when it parses
};
LevelCheck CheckLevel(std::string_view data, std::string_view hintData);

}  // namespace puzzle
