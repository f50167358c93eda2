/*
 * Loads and saves the pack file and checks single levels against the solver. LoadPackFile reads
 * the bytes and passes them to LoadPackText, which walks the packs and their levels and runs
 * ParseLevelTexts on each level that has both texts. Broken packs and levels stay in the list,
 * because a pack's position is its id and a level's position is its number. WritePackText produces
 * the same shape again, while CheckLevel replays a level's hints and compares their count with the
 * shortest solution.
 */
#include "puzzle/model/pack_file.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "puzzle/model/board.h"
#include "puzzle/model/solver.h"
#include "util/json_read.h"

using nlohmann::json;

namespace puzzle {

// `position` counts from 0, whereas the level numbers that LoadPackText puts after this label
// count from 1.
std::string PackLabel(const PackRecord& pack, size_t position) {
  // The name comes from the file: cut it short, or a huge name repeats in every message.
  return "pack \"" + util::Clip(pack.nameGameMode) + "\" (" + std::to_string(position) + ")";
}

namespace {

// An absent member is a success that leaves `out` as it was, so callers put the default there
// first. A failure does not write `out` either.
bool ReadInt32(const json& object, const char* name, int32_t* out) {
  auto it = object.find(name);
  if (it == object.end()) return true;
  if (!it->is_number_integer()) return false;
  auto v = it->get<int64_t>();
  // The conversion above turns an unsigned 18446744073709551615 into -1, which the signed range
  // test would let through, so large unsigned values are refused first.
  if (it->is_number_unsigned() && it->get<uint64_t>() > 0x7fffffffull) return false;
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
    return false;
  }
  *out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

std::string DefaultPackPath() {
  return std::string(TIGHTSPOT_CONTENT_DIR) + "/puzzle/packs.json";
}

bool LoadPackText(std::string_view text, std::string_view source, PackFile* out,
                  std::vector<std::string>* messages) {
  // Cleared before anything is parsed, so that each early return below leaves no packs from an
  // earlier load.
  out->packs.clear();
  const std::string file(source);
  auto say = [&](std::string line) {
    if (messages) messages->push_back(file + ": " + std::move(line));
  };
  std::string why;
  json doc = util::ParseJson(text, &why);
  if (doc.is_discarded()) {
    say("not valid JSON: " + why);
    return false;
  }
  // The order matters: `doc` is not const, and operator[] on an absent key would add a null member
  // to it.
  if (!doc.is_object() || !doc.contains("packs") || !doc["packs"].is_array()) {
    say("no \"packs\" array");
    return false;
  }
  if (doc.contains("layout") && (!ReadInt32(doc, "layout", &out->layout) || out->layout < 1)) {
    say("\"layout\" is not a whole number from 1; reading 1");
    // ReadInt32 has already stored a value such as 0 or -3 by the time the test for less than 1
    // fails, so it has to be overwritten.
    out->layout = 1;
  }
  const json& packs = doc["packs"];
  for (size_t p = 0; p < packs.size(); ++p) {
    const json& jp = packs[p];
    PackRecord pack;
    // The position is the id whatever the file says; the file's own number is only compared with
    // it further down.
    pack.idGameMode = static_cast<int32_t>(p);
    if (!jp.is_object()) {
      say("pack " + std::to_string(p) + " is not an object; it has no levels");
      // An empty pack takes the place of the bad one; skipping it would shift the position, and so
      // the id, of every pack after it.
      out->packs.push_back(std::move(pack));
      continue;
    }
    // `jp` is const, and the const operator[] of nlohmann requires the key to exist, so each
    // access here follows a contains test.
    if (jp.contains("nameGameMode")) {
      if (jp["nameGameMode"].is_string()) {
        pack.nameGameMode = jp["nameGameMode"].get<std::string>();
      } else {
        say("pack " + std::to_string(p) + ": \"nameGameMode\" is not a text");
      }
    }
    const std::string where = PackLabel(pack, p);
    // Starts as the position, so that a pack without "idGameMode" passes the comparison without a
    // message.
    int32_t id = pack.idGameMode;
    if (!ReadInt32(jp, "idGameMode", &id)) {
      say(where + ": \"idGameMode\" is not an integer; using its position");
    } else if (id != static_cast<int32_t>(p)) {
      // The id keys the pack's saved progress; two packs on one id would share it.
      say(where + ": \"idGameMode\" is " + std::to_string(id) + " but the pack is at position " +
          std::to_string(p) + "; using the position");
    }
    if (!ReadInt32(jp, "starRequest", &pack.starRequest)) {
      say(where + ": \"starRequest\" is not an integer; using 1");
      pack.starRequest = 1;
    }
    if (!jp.contains("levels") || !jp["levels"].is_array()) {
      say(where + ": no \"levels\" array; the pack has no levels");
      out->packs.push_back(std::move(pack));
      continue;
    }
    const json& levels = jp["levels"];
    for (size_t i = 0; i < levels.size(); ++i) {
      const json& jl = levels[i];
      PackLevel level;
      std::string problem;
      if (!jl.is_object()) {
        problem = "not an object";
      } else if (!jl.contains("data") || !jl["data"].is_string()) {
        problem = "no \"data\" text";
      } else if (!jl.contains("hintData") || !jl["hintData"].is_string()) {
        // The block text is kept although the level is unplayable, so WritePackText can still
        // write it out.
        level.data = jl["data"].get<std::string>();
        problem = "no \"hintData\" text";
      } else {
        level.data = jl["data"].get<std::string>();
        level.hintData = jl["hintData"].get<std::string>();
        // These lists serve the check only and are dropped; the level keeps its texts.
        std::vector<BlockInfor> blocks;
        std::vector<HintInfor> hints;
        problem = ParseLevelTexts(level.data, level.hintData, &blocks, &hints);
        // Looked up even when ParseLevelTexts found a problem, so a level whose texts are refused
        // still keeps its earlier place.
        auto saved = jl.find("savedAs");
        if (saved != jl.end()) {
          // The size and type tests come before the reads they guard, and the ranges are tested as
          // int64_t before narrowing. [0,1] passes; [0,0] does not, because stages count from 1.
          if (saved->is_array() && saved->size() == 2 && (*saved)[0].is_number_integer() &&
              (*saved)[1].is_number_integer() && (*saved)[0].get<int64_t>() >= 0 &&
              (*saved)[0].get<int64_t>() < 1000 && (*saved)[1].get<int64_t>() >= 1 &&
              (*saved)[1].get<int64_t>() <= 100000) {
            level.savedPack = (*saved)[0].get<int32_t>();
            level.savedStage = (*saved)[1].get<int32_t>();
          } else {
            // The level stays playable and savedPack stays -1, the same as for a level without the
            // member.
            say(where + ", level " + std::to_string(i + 1) +
                ": \"savedAs\" is not [pack, level]; its earlier progress stays where it is");
          }
        }
      }
      // The level is added to the pack either way: if level 2 of 3 is bad, the last one is still
      // level 3.
      if (!problem.empty()) {
        level.playable = false;
        level.error = problem;
        say(where + ", level " + std::to_string(i + 1) + ": " + problem +
            "; the level is unplayable");
      }
      pack.levels.push_back(std::move(level));
    }
    out->packs.push_back(std::move(pack));
  }
  return true;
}

bool LoadPackFile(const std::string& path, PackFile* out, std::vector<std::string>* messages) {
  std::error_code ec;
  std::ifstream in(path, std::ios::binary);
  // On some platforms a directory opens as a stream without an error, hence the second test.
  // Passing `ec` keeps the file system calls from throwing.
  if (!in || std::filesystem::is_directory(path, ec)) {
    out->packs.clear();
    if (messages) messages->push_back(path + ": cannot be read");
    return false;
  }
  auto size = std::filesystem::file_size(path, ec);
  // A size that cannot be determined does not stop the load; the limit applies only when the size
  // is known.
  if (!ec && size > util::kMaxJsonFileBytes) {
    out->packs.clear();
    if (messages)
      messages->push_back(path + ": is " + std::to_string(size) + " bytes, more than the " +
                          std::to_string(util::kMaxJsonFileBytes) + " read");
    return false;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  return LoadPackText(buffer.str(), path, out, messages);
}

// Writes neither `playable` nor `error`, as LoadPackText works both out again from the texts.
// Layout 1 is left out because it is the default of PackFile.
std::string WritePackText(const PackFile& file) {
  std::string s = file.layout > 1 ? "{\"layout\":" + std::to_string(file.layout) + ",\"packs\":[\n"
                                  : "{\"packs\":[\n";
  for (size_t p = 0; p < file.packs.size(); ++p) {
    const PackRecord& pack = file.packs[p];
    // dump adds the quotes and escapes the content. The level texts are JSON themselves, so each
    // quote inside them is written with a backslash. By default dump throws on a string that is
    // not valid UTF-8.
    s += "{\"nameGameMode\":" + json(pack.nameGameMode).dump() +
         ",\"idGameMode\":" + std::to_string(pack.idGameMode) +
         ",\"starRequest\":" + std::to_string(pack.starRequest) + ",\"levels\":[\n";
    for (size_t i = 0; i < pack.levels.size(); ++i) {
      s += "{\"data\":" + json(pack.levels[i].data).dump() +
           ",\"hintData\":" + json(pack.levels[i].hintData).dump();
      if (pack.levels[i].savedPack >= 0) {
        s += ",\"savedAs\":[" + std::to_string(pack.levels[i].savedPack) + "," +
             std::to_string(pack.levels[i].savedStage) + "]";
      }
      s += "}";
      // JSON allows no comma after the last element, so the last level gets only the line break.
      s += i + 1 < pack.levels.size() ? ",\n" : "\n";
    }
    s += p + 1 < file.packs.size() ? "]},\n" : "]}\n";
  }
  s += "]}\n";
  return s;
}

bool SavePackFile(const std::string& path, const PackFile& file, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // A file that did not open skips the write and falls into the test below, so both failures share
  // one message.
  if (out) out << WritePackText(file);
  if (!out) {
    if (error) *error = path + ": cannot be written";
    return false;
  }
  return true;
}

// The tests run from form to quality and stop at the first failure. `ok` is set only at the very
// end, so every earlier return reports a failed check along with the figures gathered so far.
LevelCheck CheckLevel(std::string_view data, std::string_view hintData) {
  LevelCheck check;
  std::vector<BlockInfor> blocks;
  std::vector<HintInfor> hints;
  std::string why = ParseLevelTexts(data, hintData, &blocks, &hints);
  if (!why.empty()) {
    check.error = why;
    return check;
  }
  // Dereferenced without a test because ParseLevelTexts has just placed the same blocks without a
  // message.
  Board start = *Board::Place(blocks);
  check.board = start.ToBoardString();
  // Counts slides, not cells: a step of 3 cells is one move, as it is in the solver.
  check.hintMoves = static_cast<int>(hints.size());
  // Solved before the replay, so that the optimal count and the explored states are reported even
  // when the hints turn out wrong.
  SolveResult solved = Solve(start);
  check.optimalMoves = solved.moves;
  check.statesExplored = solved.statesExplored;
  Board board = start;
  if (!ReplayHints(&board, hints, &why)) {
    check.error = "hint text: " + why;
    return check;
  }
  if (!board.Solved()) {
    check.error = "the hints end with the main block at column " +
                  std::to_string(board.Block(0).x) + ", not at the exit";
    return check;
  }
  // Legal hints that reach the exit are themselves a solution, so this branch means that the
  // replay and the solver disagree.
  if (!solved.solvable) {
    check.error = "internal: the hints solve a level the solver calls unsolvable";
    return check;
  }
  // Hints that work but are too long fail as well: 12 steps for a level solvable in 10 is an
  // error.
  if (check.hintMoves != solved.moves) {
    check.error = "the hints take " + std::to_string(check.hintMoves) +
                  " moves but the level can be solved in " + std::to_string(solved.moves);
    return check;
  }
  check.ok = true;
  return check;
}

}  // namespace puzzle
