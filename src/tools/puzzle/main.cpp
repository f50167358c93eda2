// tightspot-puzzle: the designers' tool for the traffic-jam puzzle's levels.
//
//   tightspot-puzzle solve BOARD            optimal solution of one board
//   tightspot-puzzle solve --boards FILE    one line "MOVES HINT_TEXT" per board
//   tightspot-puzzle generate --out FILE    make packs
//   tightspot-puzzle generate --walk --keep FILE --out FILE   make the shipped twenty packs
//   tightspot-puzzle verify FILE            check a pack file
//   tightspot-puzzle stats FILE [--plot PNG] the difficulty curve of a pack file

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

#include <CLI/CLI.hpp>

#include "puzzle/model/board.h"
#include "puzzle/model/cluster_walk.h"
#include "puzzle/model/generator.h"
#include "puzzle/model/level_format.h"
#include "puzzle/model/pack_file.h"
#include "puzzle/model/solver.h"
#include "tools/puzzle/stats.h"
#include "util/json_read.h"

namespace {

// Printed as the footer of `solve --help`. Its numbering rule matters when reading results: the
// numbers in the hints refer to blocks, and the `blocks:` line of SolveOne pairs each letter with
// its number.
constexpr const char* kBoardHelp =
    "A board is either a block text ({\"private_ad\":[...]}, the last element being the "
    "trailing one) or a 36-character board string written row by row from the top: o or . "
    "for an empty cell, A for the main block (two cells in the third row from the top, which "
    "leads to the exit on the right), other capital letters for the other blocks (2 or 3 "
    "cells in a straight line). Blocks are numbered A = 0, then in order of first appearance. "
    "In hints, a vertical block's positive moves go up (toward the top row).";

// Returns a copy without surrounding blanks, or an empty string when nothing else is there. Once
// `a` is found, `b` must exist too, so the length cannot underflow: for "  ab " a is 2 and b is 3,
// giving two characters. Stripping \r lets board lists with Windows line ends be read.
std::string Trim(std::string_view s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(a, b - a + 1));
}

// A board from a block text or a board string; nullopt with a message when it cannot be used.
std::optional<puzzle::Board> ReadBoard(const std::string& text, std::string* error,
                                       std::string* letters = nullptr) {
  // The first character after trimming picks the format: '{' means block text, anything else, an
  // empty text included, goes to the board string parser. `error` is written only on failure, and
  // `letters` is passed on only in the board string branch, so it stays empty for block text.
  std::string t = Trim(text);
  if (!t.empty() && t[0] == '{') {
    std::vector<BlockInfor> blocks;
    std::string why;
    if (!JsonHelper::FromJson(t, &blocks, &why)) {
      *error = "block text: " + why;
      return std::nullopt;
    }
    auto board = puzzle::Board::Place(blocks, &why);
    if (!board) *error = "block text: " + why;
    return board;
  }
  std::string why;
  auto board = puzzle::ParseBoardString(t, &why, letters);
  if (!board) *error = "board string: " + why;
  return board;
}

// The return value becomes the exit status. A board without a solution still counts as answered
// and gives 0; 1 is kept for input that cannot be read.
int SolveOne(const std::string& input) {
  std::string error, letters;
  auto board = ReadBoard(input, &error, &letters);
  if (!board) {
    std::cerr << "tightspot-puzzle solve: " << error << "\n";
    return 1;
  }
  puzzle::SolveResult r = puzzle::Solve(*board);
  std::cout << "board: " << board->ToBoardString() << "\n";
  // Letters exist only if the input was a board string. The position in `letters` is the block
  // number, so "ABC" prints "A=0 B=1 C=2". The `level:` line then gives the same board as block
  // text, which the other kind of input already had.
  if (!letters.empty()) {
    std::cout << "blocks:";
    for (size_t i = 0; i < letters.size(); ++i) std::cout << ' ' << letters[i] << '=' << i;
    std::cout << "\n";
    std::cout << "level: " << JsonHelper::ToJson(board->ToRecords()) << "\n";
  }
  if (r.solvable) {
    std::cout << "hints: " << JsonHelper::ToJson(r.hints) << "\n";
  } else {
    std::cout << "hints: none, the board has no solution\n";
  }
  std::cout << "moves: " << r.moves << "\n";
  std::cout << "states: " << r.statesExplored << "\n";
  return 0;
}

// Works in three steps: read and check all lines, solve in parallel, print in input order. One bad
// line stops the run before any solving, so a caller never has to match a partial result to its
// input. Blank lines give no output line: output line n belongs to the nth line that is not blank.
int SolveMany(const std::string& path, int threads) {
  std::ifstream file;
  // A pointer lets one loop read either source. `file` is declared outside the branch because `in`
  // goes on pointing at it.
  std::istream* in = &std::cin;
  if (path != "-") {
    file.open(path);
    if (!file) {
      std::cerr << "tightspot-puzzle solve: cannot read " << path << "\n";
      return 1;
    }
    in = &file;
  }
  std::vector<puzzle::Board> boards;
  int bad = 0;
  std::string line;
  for (int number = 1; std::getline(*in, line); ++number) {
    if (Trim(line).empty()) continue;
    std::string error;
    auto board = ReadBoard(line, &error);
    if (!board) {
      std::cerr << "tightspot-puzzle solve: " << (path == "-" ? "standard input" : path) << " line "
                << number << ": " << error << "\n";
      ++bad;
      continue;
    }
    boards.push_back(*board);
  }
  if (bad) {
    std::cerr << "tightspot-puzzle solve: " << bad << " bad board(s); nothing solved\n";
    return 1;
  }
  // Sized before the threads start and never resized after, so each worker can write its own
  // element without a lock and the results keep the input order.
  std::vector<std::string> out(boards.size());
  std::atomic<size_t> next{0};
  // Each fetch_add hands out an index once, so a worker that draws a slow board does not hold up
  // the rest. A worker stops at its first index past the end: with 3 boards and 2 workers, the
  // counter finishes at 5.
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < boards.size();) {
      puzzle::SolveResult r = puzzle::Solve(boards[i]);
      out[i] = std::to_string(r.moves) + " " + JsonHelper::ToJson(r.hints);
    }
  };
  // No more workers than boards, but at least one: 8 threads for 3 boards become 3, and an empty
  // list gives 1, whose loop ends at once and prints nothing.
  threads = std::max(1, std::min<int>(threads, static_cast<int>(boards.size())));
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread runs `work` as well; 3 workers means two pool threads
  // plus this one.
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  // The joins must come before the printing: until then workers may still be writing to `out`, and
  // they hold references to the locals of this function.
  for (auto& t : pool) t.join();
  for (const std::string& s : out) std::cout << s << "\n";
  return 0;
}

// "Name:MIN:MAX:STARS", MAX "+" for no upper bound.
bool ParsePackPlan(const std::string& text, puzzle::PackPlan* plan, std::string* error) {
  // Splitting on ':' means a name cannot contain one. getline yields no part after a final colon,
  // so "Easy:2:8:" gives three parts and is refused by the count, while "Easy::8:0" gives four and
  // fails later in stoi.
  std::vector<std::string> parts;
  std::stringstream ss(text);
  for (std::string part; std::getline(ss, part, ':');) parts.push_back(part);
  if (parts.size() != 4 || parts[0].empty()) {
    *error = "a pack is NAME:MIN:MAX:STARS (MAX + for no upper bound), not \"" + text + "\"";
    return false;
  }
  // stoi throws for text without a leading number and for values beyond int; both exceptions
  // derive from std::exception. `plan` may be half filled by then, so it is usable only when the
  // function returns true.
  try {
    plan->name = parts[0];
    plan->minMoves = std::stoi(parts[1]);
    // In the plan, 0 stands for no upper bound, which is why the range check below leaves 0 out of
    // its comparison.
    plan->maxMoves = parts[2] == "+" ? 0 : std::stoi(parts[2]);
    plan->starRequest = std::stoi(parts[3]);
  } catch (const std::exception&) {
    *error = "a pack is NAME:MIN:MAX:STARS with whole numbers, not \"" + text + "\"";
    return false;
  }
  if (plan->minMoves < 1 || (plan->maxMoves != 0 && plan->maxMoves < plan->minMoves)) {
    *error = "pack " + plan->name + ": the move range is empty";
    return false;
  }
  // Harder packs start from fuller boards.
  int level = std::clamp(plan->minMoves / 8, 0, 4);
  // `level` comes from integer division and runs from 0 to 4. A minimum of 2 moves gives level 0
  // and 5 to 9 blocks, 16 gives level 2 and 7 to 11, and anything from 32 up gives level 4 and 9
  // to 13.
  plan->minBlocks = 5 + level;
  plan->maxBlocks = 9 + level;
  return true;
}

// Set by Ctrl-C during generate: the run stops after the round under way.
volatile std::sig_atomic_t interrupted = 0;

// Does nothing but set the flag, since little else is allowed in a signal handler; a volatile
// sig_atomic_t may be written there. The generator learns of it through the `keepGoing` callback.
void OnInterrupt(int) {
  interrupted = 1;
}

// Writes a made pack file to `outPath`, or to stdout for "-".
int WriteResult(const puzzle::PackFile& file, const std::string& outPath) {
  // Progress and summary lines go to stderr, so with "-" standard output carries the pack text
  // alone and can be piped or redirected.
  if (outPath == "-") {
    std::cout << puzzle::WritePackText(file);
    return 0;
  }
  std::string error;
  if (!puzzle::SavePackFile(outPath, file, &error)) {
    std::cerr << "tightspot-puzzle generate: " << error << "\n";
    return 1;
  }
  return 0;
}

// Turns the command line into plans, runs the generator and converts its packs to file records.
// `opt` is taken by value, so the callbacks set here stay local to the run.
int Generate(const std::vector<std::string>& packTexts, int levels, puzzle::GeneratorOptions opt,
             const std::string& outPath, bool quiet) {
  std::vector<puzzle::PackPlan> plans;
  if (packTexts.empty()) {
    plans = puzzle::DefaultPackPlans();
  } else {
    // The first bad plan ends the command before any search has started.
    for (const std::string& t : packTexts) {
      puzzle::PackPlan plan;
      std::string error;
      if (!ParsePackPlan(t, &plan, &error)) {
        std::cerr << "tightspot-puzzle generate: " << error << "\n";
        return 1;
      }
      plans.push_back(plan);
    }
  }
  // Applies to the default plans too, so `--levels` overrides whatever count they came with.
  for (auto& s : plans) s.levelCount = levels;
  if (!quiet) opt.progress = [](const std::string& line) { std::cerr << line << "\n"; };
  // The handlers are installed only when there is a progress file to resume from. Without one,
  // Ctrl-C keeps its usual effect and ends the process at once.
  if (!opt.progressFile.empty()) {
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    opt.keepGoing = [] { return interrupted == 0; };
  }
  std::vector<puzzle::GeneratedPack> packs;
  std::string error;
  if (!puzzle::GeneratePacks(plans, opt, &packs, &error)) {
    std::cerr << "tightspot-puzzle generate: " << error << "\n";
    return 1;
  }
  puzzle::PackFile file;
  for (size_t p = 0; p < packs.size(); ++p) {
    puzzle::PackRecord record;
    record.nameGameMode = packs[p].plan.name;
    // The id is the pack's position counted from 0, so reordering the `--pack` options changes the
    // ids.
    record.idGameMode = static_cast<int32_t>(p);
    record.starRequest = packs[p].plan.starRequest;
    for (const auto& level : packs[p].levels) {
      puzzle::PackLevel l;
      // Blocks and hints are stored as JSON text inside the record, the same form that CheckLevel
      // takes when Verify reads the file back.
      l.data = JsonHelper::ToJson(level.board.ToRecords());
      l.hintData = JsonHelper::ToJson(level.hints);
      record.levels.push_back(l);
    }
    file.packs.push_back(record);
    if (!quiet) {
      std::cerr << record.nameGameMode << ": " << packs[p].levels.front().moves << " to "
                << packs[p].levels.back().moves << " moves\n";
    }
  }
  return WriteResult(file, outPath);
}

// The shipped content: a walk over the cluster graph around the levels of `keepPath`, which are
// all shipped again (with where their saved progress was kept).
int Walk(const std::string& keepPath, puzzle::WalkOptions opt, int levels,
         const std::string& outPath, bool quiet) {
  puzzle::WalkPlan plan = puzzle::DefaultWalkPlan();
  plan.levelsPerPack = levels;
  // The default star requests do not fit once the levels per pack change, so they are computed
  // again from the number of packs and the new count.
  plan.starRequests = puzzle::StarPace(static_cast<int>(plan.names.size()), levels);
  std::vector<puzzle::SeedLevel> seeds;
  // Runs parallel to `seeds`: entry i of both describes the same kept level. They must be filled
  // together, because the walk names a kept level by its index and the text is looked up here with
  // that index.
  std::vector<puzzle::PackLevel> seedTexts;
  if (!keepPath.empty()) {
    puzzle::PackFile kept;
    std::vector<std::string> messages;
    // Loading can succeed and still leave messages. Here a single message is enough to refuse the
    // file, since its levels are to be shipped again.
    if (!puzzle::LoadPackFile(keepPath, &kept, &messages) || !messages.empty()) {
      for (const std::string& m : messages) std::cerr << m << "\n";
      std::cerr << "tightspot-puzzle generate: the levels to keep must load cleanly\n";
      return 1;
    }
    for (size_t p = 0; p < kept.packs.size(); ++p) {
      for (size_t i = 0; i < kept.packs[p].levels.size(); ++i) {
        puzzle::PackLevel level = kept.packs[p].levels[i];
        puzzle::LevelCheck check = puzzle::CheckLevel(level.data, level.hintData);
        if (!check.ok) {
          std::cerr << "tightspot-puzzle generate: " << keepPath << ": "
                    << puzzle::PackLabel(kept.packs[p], p) << ", level " << i + 1 << ": "
                    << check.error << "\n";
          return 1;
        }
        // A level that keeps its saved progress where it was keeps that place.
        if (level.savedPack < 0) {
          // A negative `savedPack` means no place has been recorded yet, so the level's current
          // one is used. Packs count from 0 and stages from 1: the third level of the first pack
          // gets 0 and 3. A place already recorded is left alone, so it survives repeated runs
          // that each keep the previous output.
          level.savedPack = static_cast<int32_t>(p);
          level.savedStage = static_cast<int32_t>(i + 1);
        }
        seeds.push_back({*puzzle::ParseBoardString(check.board), check.optimalMoves});
        seedTexts.push_back(level);
      }
    }
  }
  // A steady clock is used because it does not jump when the system time is changed; it feeds both
  // the progress lines and the rates at the end.
  const auto started = std::chrono::steady_clock::now();
  if (!quiet) {
    opt.progress = [started](const std::string& line) {
      const double s =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      std::cerr << "[" << static_cast<int>(s) << " s] " << line << "\n";
    };
  }
  if (!opt.progressFile.empty()) {
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    opt.keepGoing = [] { return interrupted == 0; };
  }
  std::vector<puzzle::WalkPack> packs;
  puzzle::WalkStats stats;
  std::string error;
  if (!puzzle::WalkClusters(plan, seeds, opt, &packs, &stats, &error)) {
    std::cerr << "tightspot-puzzle generate: " << error << "\n";
    return 1;
  }
  puzzle::PackFile file;
  file.layout = 2;
  for (size_t p = 0; p < packs.size(); ++p) {
    puzzle::PackRecord record;
    record.nameGameMode = packs[p].name;
    record.idGameMode = static_cast<int32_t>(p);
    record.starRequest = packs[p].starRequest;
    for (const auto& level : packs[p].levels) {
      // A seed index of 0 or more marks a kept level. Its record is copied whole, so its text,
      // hints and saved place are the ones loaded and not a fresh conversion; other levels are
      // built from the walk's result.
      if (level.seed >= 0) {
        record.levels.push_back(seedTexts[level.seed]);
        continue;
      }
      puzzle::PackLevel l;
      l.data = JsonHelper::ToJson(level.level.board.ToRecords());
      l.hintData = JsonHelper::ToJson(level.level.hints);
      record.levels.push_back(l);
    }
    file.packs.push_back(record);
    if (!quiet) {
      std::cerr << record.nameGameMode << ": " << packs[p].levels.front().level.moves << " to "
                << packs[p].levels.back().level.moves << " moves, " << record.starRequest
                << " stars to open\n";
    }
  }
  if (!quiet) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cerr << stats.rounds << " rounds, " << stats.clustersSearched << " cluster searches, "
              << stats.poolSize << " clusters kept in " << static_cast<int>(seconds) << " s\n";
    // By the first layout's move ranges; the easier ones are kept only up to a cap.
    struct Band {
      int from, to;
    };
    // Both ends of a band are inclusive, and 127 as the upper end makes the label print as "35+"
    // instead of a range.
    for (const Band band : {Band{2, 15}, Band{16, 24}, Band{25, 34}, Band{35, 127}}) {
      int64_t clusters = 0;
      // `poolByMoves` is indexed by move count. The size check lets it be shorter than a band
      // reaches, in which case the missing counts add nothing.
      for (int m = band.from; m <= band.to && m < static_cast<int>(stats.poolByMoves.size()); ++m)
        clusters += stats.poolByMoves[m];
      char line[160];
      // The time is raised to at least a millisecond so that a very short run does not divide by
      // zero. 60 clusters in 30 seconds print as "2.0 a second".
      std::snprintf(line, sizeof line, "  %d%s moves: %lld clusters, %.1f a second\n", band.from,
                    band.to < 127 ? ("-" + std::to_string(band.to)).c_str() : "+",
                    static_cast<long long>(clusters), clusters / std::max(seconds, 1e-3));
      std::cerr << line;
    }
  }
  return WriteResult(file, outPath);
}

// Reports as many problems as it can in one pass and returns 1 if there were any; only a file that
// fails to load ends it early.
int Verify(const std::string& path) {
  puzzle::PackFile file;
  std::vector<std::string> messages;
  bool loaded = puzzle::LoadPackFile(path, &file, &messages);
  // Each message from loading counts as a failure, so a file that loads with complaints still does
  // not pass.
  int failures = static_cast<int>(messages.size());
  for (const std::string& m : messages) std::cerr << m << "\n";
  if (!loaded) return 1;
  std::set<std::string> seen;
  int levels = 0;
  std::vector<puzzle::Board> boards;
  std::vector<std::string> places;
  for (size_t p = 0; p < file.packs.size(); ++p) {
    const puzzle::PackRecord& pack = file.packs[p];
    // `high` stays at -1 when no level of the pack passes its check, and the summary line then
    // leaves out the move range.
    int low = 1 << 30, high = -1;
    for (size_t i = 0; i < pack.levels.size(); ++i) {
      const puzzle::PackLevel& level = pack.levels[i];
      ++levels;
      if (!level.playable) continue;  // already reported
      std::string where =
          path + ": " + puzzle::PackLabel(pack, p) + ", level " + std::to_string(i + 1) + ": ";
      puzzle::LevelCheck check = puzzle::CheckLevel(level.data, level.hintData);
      if (!check.ok) {
        std::cerr << where << check.error << "\n";
        ++failures;
        continue;
      }
      // Catches identical start positions only. The level is still added to `boards` below, so the
      // cluster search will find the pair again.
      if (!seen.insert(check.board).second) {
        std::cerr << where << "the same start position as an earlier level (" << check.board
                  << ")\n";
        ++failures;
      }
      // `boards` and `places` grow together, because SharedClusters answers with pairs of indexes
      // that are used in both. Levels that failed their check are in neither.
      boards.push_back(*puzzle::ParseBoardString(check.board));
      places.push_back(puzzle::PackLabel(pack, p) + ", level " + std::to_string(i + 1));
      low = std::min(low, check.optimalMoves);
      high = std::max(high, check.optimalMoves);
    }
    std::cout << util::Clip(pack.nameGameMode) << ": " << pack.levels.size() << " levels";
    if (high >= 0) std::cout << ", " << low << " to " << high << " moves";
    std::cout << ", " << pack.starRequest << " stars to open\n";
  }
  // Levels one can reach from another by moves are the same puzzle.
  for (const auto& [earlier, later] : puzzle::SharedClusters(boards)) {
    // Equal boards were counted as duplicates in the loop above; without this skip the same fault
    // would be counted twice.
    if (boards[earlier] == boards[later]) continue;  // reported above
    std::cerr << path << ": " << places[later] << ": reachable by moves from " << places[earlier]
              << ", the same puzzle\n";
    ++failures;
  }
  if (failures) {
    std::cerr << "verify: " << failures << " problem(s) in " << path << "\n";
    return 1;
  }
  std::cout << "verify: " << levels << " levels in " << file.packs.size() << " packs are sound\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Solves, generates and verifies traffic-jam puzzle levels."};
  // Exactly one subcommand must be given. The dispatch at the end relies on this when it reaches
  // Verify without testing for it.
  app.require_subcommand(1);

  auto* solve = app.add_subcommand("solve", "Print the optimal solution of a board");
  solve->footer(kBoardHelp);
  std::string board, boardsPath;
  // hardware_concurrency may return 0 when the number is unknown, hence the lower limit of 1.
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // CLI11 keeps references to the bound variables and fills them during parse, so they have to
  // live until then. An option that is not given leaves its variable's initial value in place.
  solve->add_option("board", board, "Block text or 36-character board string");
  solve->add_option("--boards", boardsPath,
                    "Solve every line of FILE (- for standard input); prints one line per board "
                    "in order: the optimal move count (-1 when there is no solution), a space "
                    "and the hint text");
  solve->add_option("--threads", threads, "Threads for --boards")->check(CLI::PositiveNumber);

  auto* generate = app.add_subcommand("generate", "Make puzzle packs");
  std::vector<std::string> packTexts;
  int levels = 50;
  std::string outPath = "-";
  bool quiet = false;
  puzzle::GeneratorOptions opt;
  generate->add_option("--pack", packTexts,
                       "A pack NAME:MIN:MAX:STARS (optimal move range, MAX + for the hardest "
                       "found; stars needed to open it); repeat for more packs. Default: "
                       "Beginner:2:8:0 Medium:9:15:30 Advanced:16:24:80 Expert:25:34:150 "
                       "Master:35:+:240");
  generate->add_option("--levels", levels, "Levels per pack")->check(CLI::PositiveNumber);
  generate->add_option("--seed", opt.seed, "Random seed; the same seed gives the same packs");
  // 0 is a valid value here, meaning all cores, so the check differs from the one on the
  // `--threads` of solve, which must be positive.
  generate->add_option("--threads", opt.threads, "Search threads (0: all cores)")
      ->check(CLI::NonNegativeNumber);
  generate->add_option("--open-runs", opt.openRuns, "Search runs for a pack without an upper bound")
      ->check(CLI::PositiveNumber);
  generate->add_option("--run-budget", opt.runBudget, "Cluster searches per run at most")
      ->check(CLI::PositiveNumber);
  generate
      ->add_option("--max-rounds", opt.maxRounds,
                   "Rounds of runs before a pack with a range gives up")
      ->check(CLI::PositiveNumber);
  generate->add_option("--out", outPath, "Pack file to write (- for standard output)");
  generate->add_option("--progress", opt.progressFile,
                       "Keep the run's state in FILE after every round; a run started again with "
                       "the same options goes on from there and makes the same packs. Ctrl-C "
                       "stops after the round under way");
  generate->add_flag("--quiet", quiet, "No progress lines");
  bool walk = false;
  std::string keepPath;
  puzzle::WalkOptions walkOpt;
  generate->add_flag("--walk", walk,
                     "Make the shipped twenty packs by walking from cluster to cluster (one block "
                     "added, removed or moved) instead of separate search runs");
  generate->add_option("--keep", keepPath,
                       "With --walk: a pack file whose levels are all kept (their saved "
                       "progress goes with them)");
  generate->add_option("--rounds", walkOpt.rounds, "With --walk: rounds of expansions")
      ->check(CLI::PositiveNumber);
  generate
      ->add_option("--expand", walkOpt.expandPerRound, "With --walk: clusters expanded per round")
      ->check(CLI::PositiveNumber);

  auto* verify = app.add_subcommand(
      "verify",
      "Check a pack file: every level parses and can be played, its hints replay legally and "
      "solve it, they are as short as the optimal solution, and no level can be reached by moves "
      "from another");
  std::string verifyPath;
  verify->add_option("file", verifyPath, "Pack file")->required();

  auto* stats = app.add_subcommand(
      "stats",
      "Solve every level of a pack file and print, pack by pack, the optimal move counts "
      "(easiest, median, hardest, mean, and every level's) and the stars needed to open the "
      "pack against the stars the earlier packs give");
  std::string statsPath, plotPath;
  stats->add_option("file", statsPath, "Pack file")->required();
  stats->add_option("--plot", plotPath,
                    "Also draw every level's optimal move count, pack by pack, with the star "
                    "requests, as a PNG file");

  const std::set<std::string> commands{"solve", "generate", "verify", "stats"};
  // Runs before CLI11 parses so that a mistyped command gets a message listing the valid ones.
  // Arguments starting with '-', such as --help, are left to the parser. A new subcommand must be
  // added to `commands` too, or it is refused here.
  if (argc > 1 && argv[1][0] != '-' && !commands.count(argv[1])) {
    std::cerr << "tightspot-puzzle: unknown command \"" << argv[1]
              << "\" (use solve, generate, verify or stats; see --help)\n";
    return 1;
  }
  // A request for help also arrives as a ParseError; app.exit prints the fitting text and returns
  // the matching status.
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }

  if (solve->parsed()) {
    // Both ways of naming a board are optional to the parser, so having both or neither is ruled
    // out by hand.
    if (!boardsPath.empty() && !board.empty()) {
      std::cerr << "tightspot-puzzle solve: give a board or --boards, not both\n";
      return 1;
    }
    if (!boardsPath.empty()) return SolveMany(boardsPath, threads);
    if (board.empty()) {
      std::cerr << "tightspot-puzzle solve: no board given (see --help)\n";
      return 1;
    }
    return SolveOne(board);
  }
  // Must be tested before the plain generate case, which would also match. The thread count and
  // progress file are bound to `opt` and copied over; options such as `--pack` and `--seed` are
  // not passed to Walk.
  if (generate->parsed() && walk) {
    walkOpt.threads = opt.threads;
    walkOpt.progressFile = opt.progressFile;
    return Walk(keepPath, walkOpt, levels, outPath, quiet);
  }
  if (generate->parsed()) return Generate(packTexts, levels, opt, outPath, quiet);
  if (stats->parsed()) return puzzle_tool::Stats(statsPath, plotPath);
  return Verify(verifyPath);
}
