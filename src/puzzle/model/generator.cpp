/*
 * Fills packs of sliding-block levels by random hill climbing over whole clusters, one pack at a
 * time. GeneratePacks runs rounds of SearchRun through RunParallel, each worker with its own
 * ClusterSearch, then merges the results on the calling thread in task order. The set of cluster
 * ids taken so far spans all packs, so a cluster used in one pack is refused in the next. Chosen
 * boards go through Finish, which solves them again, and are then sorted. With a progress file,
 * the state is loaded before the first pack and written after each round and each finished pack,
 * so rounds must be merged before they are saved.
 */
#include "puzzle/model/generator.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "puzzle/model/solver.h"
#include "util/json_read.h"
#include "util/file_write.h"

namespace puzzle {

std::vector<PackPlan> DefaultPackPlans() {
  // The fields follow PackPlan's order: name, fewest moves, most moves, stars, level count, fewest
  // and most starting blocks. The move ranges join without gaps or overlaps, and Master's 0 as
  // upper bound selects the open mode.
  return {
      {"Beginner", 2, 8, 0, 50, 5, 9},     {"Medium", 9, 15, 30, 50, 7, 11},
      {"Advanced", 16, 24, 80, 50, 8, 12}, {"Expert", 25, 34, 150, 50, 9, 13},
      {"Master", 35, 0, 240, 50, 10, 14},
  };
}

namespace {

// Passed to Analyze as its limit; a cluster whose search comes back incomplete gets fitness -1,
// whatever was found in it.
constexpr size_t kClusterCap = 200000;
constexpr int kStaleLimit = 600;  // evaluations without progress that end a run
constexpr int kSamples = 16;      // positions of the current cluster kept as mutation bases
// The level count is first rounded up to a multiple of 16 and then capped here: 20 levels give 32
// runs a round, 50 levels give 64.
constexpr int kRoundSize = 64;    // runs per round at most

// Mixes all bits of x, so that neighbouring inputs such as run numbers give unrelated outputs. It
// serves both as the generator's step and to derive seeds.
uint64_t SplitMix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next() { return state_ = SplitMix(state_); }
  // n must be above zero, since it is the divisor; the result lies in 0 .. n-1.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }

 private:
  uint64_t state_;
};

// The same for every position of a cluster: its smallest position.
Canon ClusterId(const ClusterResult& r, const SearchLayout& L) {
  // Needs at least one key. Taking the minimum over all keys makes the result independent of the
  // position the search started from, but only when the cluster was searched completely.
  Canon best = CanonOf(L, r.keys[0]);
  for (uint64_t key : r.keys) best = std::min(best, CanonOf(L, key));
  return best;
}

// Bit y * kGridWidth + x stands for cell (x, y): a horizontal block of length 2 at x = 1, y = 2
// sets bits 2 * kGridWidth + 1 and 2 * kGridWidth + 2.
uint64_t Occupancy(const std::vector<PlacedBlock>& blocks) {
  uint64_t occ = 0;
  for (const PlacedBlock& b : blocks) {
    for (int i = 0; i < b.length(); ++i) {
      int x = b.horizontal() ? b.x + i : b.x;
      int y = b.horizontal() ? b.y : b.y + i;
      occ |= uint64_t{1} << (y * kGridWidth + x);
    }
  }
  return occ;
}

// The mask of a single block; a nonzero AND with another mask means the two overlap.
uint64_t Cells(const PlacedBlock& b) {
  return Occupancy({b});
}

// Adds one block at a random free place. A horizontal block is never put in the exit row,
// where it could only stand in the main block's way for good.
bool AddRandomBlock(std::vector<PlacedBlock>* blocks, Rng& rng) {
  if (static_cast<int>(blocks->size()) >= kMaxBlocks) return false;
  const uint64_t occ = Occupancy(*blocks);
  for (int attempt = 0; attempt < 30; ++attempt) {
    // Out of 100 draws about 30 give a horizontal block of two, 15 a horizontal one of three, 30 a
    // vertical one of two and 25 a vertical one of three.
    int r = rng.Below(100);
    PlacedBlock b;
    b.kind = r < 30   ? BlockKind::kHorizontal2
             : r < 45 ? BlockKind::kHorizontal3
             : r < 75 ? BlockKind::kVertical2
                      : BlockKind::kVertical3;
    // Keeps the far end on the board: length 2 draws 0 to 4, so its last cell is at most 5, and
    // length 3 draws 0 to 3.
    int along = rng.Below(7 - b.length());
    int lane = rng.Below(6);
    if (b.horizontal()) {
      // A draw for the exit row is dropped and still uses up one of the 30 attempts.
      if (lane == kExitRow) continue;
      b.x = along, b.y = lane;
    } else {
      b.x = lane, b.y = along;
    }
    if (Cells(b) & occ) continue;
    blocks->push_back(b);
    return true;
  }
  // On a crowded board all attempts can fail; the list is then unchanged and the caller decides
  // whether to try again.
  return false;
}

Board RandomBoard(const PackPlan& plan, Rng& rng) {
  std::vector<PlacedBlock> blocks;
  PlacedBlock main;
  main.kind = BlockKind::kMain;
  // Below excludes its bound, so the main block starts left of the exit column and the board is
  // not solved from the outset.
  main.x = rng.Below(kMainExitColumn);
  main.y = kExitRow;
  blocks.push_back(main);
  // Both ends are included: 5 to 9 blocks gives 5 + Below(5). The maximum with 1 keeps Below from
  // a zero or negative bound when maxBlocks is less than minBlocks.
  int target = plan.minBlocks + rng.Below(std::max(1, plan.maxBlocks - plan.minBlocks + 1));
  // The target is a wish, not a promise: after 200 calls the board is used with the blocks it has.
  for (int tries = 0; tries < 200 && static_cast<int>(blocks.size()) < target; ++tries) {
    AddRandomBlock(&blocks, rng);
  }
  return *Board::FromBlocks(blocks);
}

// Returns a board one change away from base. Each try starts from a fresh copy, so a change that
// fails halfway leaves no trace; a continue inside the switch goes back to the outer loop and
// draws a new kind of change.
Board Mutate(const Board& base, Rng& rng) {
  for (;;) {
    std::vector<PlacedBlock> blocks = base.Blocks();
    const int n = static_cast<int>(blocks.size());
    switch (rng.Below(4)) {
      case 0:  // remove a block
        // A removal therefore leaves at least three blocks, the main block among them.
        if (n <= 3) continue;
        // Draws an index from 1 to n-1. Index 0 is skipped because the main block is expected
        // there, and it must never be removed.
        blocks.erase(blocks.begin() + 1 + rng.Below(n - 1));
        break;
      case 1:  // add a block
        if (!AddRandomBlock(&blocks, rng)) continue;
        break;
      case 2:  // replace a block
        if (n <= 2) continue;
        blocks.erase(blocks.begin() + 1 + rng.Below(n - 1));
        // The erased block is already gone from this copy, so a failed addition must drop the
        // whole try rather than return a plain removal.
        if (!AddRandomBlock(&blocks, rng)) continue;
        break;
      default: {  // put a block elsewhere in its lane
        if (n <= 1) continue;
        int k = 1 + rng.Below(n - 1);
        // The block is taken out before the overlap test, or its own old cells would count as
        // occupied. It may land beyond other blocks in its lane, which no move could do, and so
        // reach another cluster.
        PlacedBlock moved = blocks[k];
        blocks.erase(blocks.begin() + k);
        int along = rng.Below(7 - moved.length());
        (moved.horizontal() ? moved.x : moved.y) = along;
        if (Cells(moved) & Occupancy(blocks)) continue;
        // Goes back to its old index, so the numbering of the other blocks stays as it was.
        blocks.insert(blocks.begin() + k, moved);
        break;
      }
    }
    if (auto board = Board::FromBlocks(blocks)) return *board;
  }
}

// What one run found: the hardest cluster it met, and a position of it for each wanted move
// count (most moves first).
struct RunResult {
  bool found = false;
  Canon id;
  // The cluster's true hardest distance, which can exceed the plan's maxMoves; byMoves stops at
  // that bound.
  int maxDistance = -1;
  std::vector<std::pair<int, Board>> byMoves;
};

// One climb, determined by the plan, the seed and the run budget. The search object is the
// worker's own and is reused for each board, so what is needed from a cluster must be copied out
// before the next Analyze.
RunResult SearchRun(const PackPlan& plan, uint64_t seed, const GeneratorOptions& options,
                    ClusterSearch& search) {
  Rng rng(seed);
  RunResult result;
  const bool open = plan.maxMoves <= 0;
  std::vector<Board> samples;
  // Lower than the -1 of an incomplete cluster, so the first board counts as a rise.
  int currentFitness = -2;
  int stale = 0;

  // Explores a board's cluster; on acceptance keeps sample positions; on a new best, records.
  auto consider = [&](const Board& board, bool force) {
    const ClusterResult& r = search.Analyze(board, kClusterCap);
    const int fitness = r.complete ? r.maxDistance : -1;
    // Equal fitness is accepted, which lets the climb drift across clusters of the same difficulty
    // instead of getting stuck on one.
    if (fitness < currentFitness && !force) return;
    // Only a real rise resets the counter; sideways steps keep counting towards kStaleLimit.
    if (fitness > currentFitness) stale = 0;
    currentFitness = fitness;
    const SearchLayout& L = search.Layout();
    samples.clear();
    samples.push_back(board);
    if (fitness >= 0) {
      // Draws with replacement, so positions may repeat. Different positions of one cluster leave
      // different cells free, so the same kind of change can lead to different clusters from each.
      for (int s = 1; s < kSamples; ++s) {
        samples.push_back(L.BoardAt(r.keys[rng.Below(static_cast<int>(r.keys.size()))], board));
      }
    }
    // The samples above are updated even when the cluster is no new best: the climb's current
    // place and its best find are kept apart.
    if (fitness < plan.minMoves || fitness <= result.maxDistance) return;
    // A new best cluster: pick one position per wanted move count.
    const int top = open ? fitness : std::min(fitness, plan.maxMoves);
    // An open plan wants only the hardest positions. A 9-15 plan that meets a cluster of 12 takes
    // one position each for 9 to 12 moves; one of 20 gives 9 to 15.
    const int bottom = open ? fitness : plan.minMoves;
    std::vector<int64_t> seen(top + 1, 0);
    std::vector<size_t> pick(top + 1, 0);
    for (size_t i = 0; i < r.keys.size(); ++i) {
      int d = r.distance[i];
      if (d < bottom || d > top) continue;
      // Picks evenly among all positions at distance d in one pass: the first is always taken, the
      // k-th replaces the pick with chance 1/k, so of three each ends up chosen with chance 1/3.
      if (rng.Below(static_cast<int>(++seen[d])) == 0) pick[d] = i;
    }
    result.found = true;
    result.maxDistance = fitness;
    result.id = ClusterId(r, L);
    result.byMoves.clear();
    for (int d = top; d >= bottom; --d) {
      if (seen[d]) result.byMoves.push_back({d, L.BoardAt(r.keys[pick[d]], board)});
    }
  };

  consider(RandomBoard(plan, rng), true);
  for (int it = 0; it < options.runBudget; ++it) {
    // A bounded plan gains nothing from harder clusters once its top move count is covered; an
    // open plan climbs on until the budget or the stale limit ends it.
    if (!open && result.maxDistance >= plan.maxMoves) break;
    if (++stale > kStaleLimit) break;
    // The current board's cluster gave no usable fitness, so there is nothing to climb from; a new
    // random board is forced in.
    if (currentFitness < 0) {
      consider(RandomBoard(plan, rng), true);
      continue;
    }
    consider(Mutate(samples[rng.Below(static_cast<int>(samples.size()))], rng), false);
  }
  return result;
}

GeneratedLevel Finish(int moves, const Board& board, Solver& solver, std::string* error) {
  GeneratedLevel level;
  // Number the blocks main first, then in reading order, as a designer reads the board.
  level.board = *ParseBoardString(board.ToBoardString());
  // Checks the cluster search by a second route: a differing move count sets error, and
  // GeneratePacks then fails. The level keeps the solver's own count and hints.
  SolveResult solved = solver.Solve(level.board);
  level.moves = solved.moves;
  level.hints = solved.hints;
  level.statesExplored = solved.statesExplored;
  if (solved.moves != moves && error) {
    *error = "internal: cluster search and solver disagree on " + board.ToBoardString();
  }
  return level;
}

// What a run has done, as the progress file holds it: the boards of the finished packs, and of
// the pack under way the rounds done and the boards taken so far.
struct Progress {
  std::vector<std::vector<std::pair<int, std::string>>> packs;  // moves and board per level
  int round = 0;                                                // rounds done of the next pack
  std::vector<std::pair<int, std::string>> chosen;              // the next pack's levels so far
  std::vector<std::pair<int, std::string>> open;  // its hardest clusters so far (open pack)
};

// Everything the result depends on (not the thread count).
std::string Fingerprint(const std::vector<PackPlan>& plans, const GeneratorOptions& o) {
  // The thread count, the file path and the callbacks stay out, so a run may be resumed with
  // another number of threads.
  nlohmann::json j = {{"seed", o.seed},
                      {"openRuns", o.openRuns},
                      {"runBudget", o.runBudget},
                      {"maxRounds", o.maxRounds}};
  for (const PackPlan& p : plans) {
    j["packs"].push_back(
        {p.name, p.minMoves, p.maxMoves, p.starRequest, p.levelCount, p.minBlocks, p.maxBlocks});
  }
  return j.dump();
}

nlohmann::json BoardsJson(const std::vector<std::pair<int, std::string>>& boards) {
  nlohmann::json a = nlohmann::json::array();
  for (const auto& [moves, board] : boards) a.push_back({moves, board});
  return a;
}

bool SaveProgress(const std::string& path, const std::string& fingerprint, const Progress& pr,
                  std::string* error) {
  nlohmann::json j = {{"fingerprint", fingerprint}, {"round", pr.round}};
  // Set to an empty array first, because LoadProgress requires the key even when no pack is
  // finished.
  j["packs"] = nlohmann::json::array();
  for (const auto& pack : pr.packs) j["packs"].push_back(BoardsJson(pack));
  j["chosen"] = BoardsJson(pr.chosen);
  j["open"] = BoardsJson(pr.open);
  // Written beside and renamed over, so that a run stopped while writing leaves the last
  // whole file.
  std::string why;
  if (util::WriteFileReplacing(path, j.dump() + "\n", &why)) return true;
  if (error) *error = "the progress file: " + why;
  return false;
}

bool ReadBoards(const nlohmann::json& a, std::vector<std::pair<int, std::string>>* out) {
  if (!a.is_array()) return false;
  for (const nlohmann::json& e : a) {
    if (!e.is_array() || e.size() != 2 || !e[0].is_number_integer() || !e[1].is_string())
      return false;
    std::string board = e[1].get<std::string>();
    // Checked here because GeneratePacks later dereferences the parsed boards without a test.
    if (!ParseBoardString(board)) return false;
    out->push_back({e[0].get<int>(), board});
  }
  return true;
}

// Reads a progress file. A missing file is a fresh start (true, nothing read); a file of
// other options or one that cannot be read is refused with a message naming it.
bool LoadProgress(const std::string& path, const std::string& fingerprint, Progress* pr,
                  std::string* error) {
  if (!std::ifstream(path)) return true;
  std::string why;
  nlohmann::json j = util::ParseJsonFile(path, &why);
  auto fail = [&](const std::string& text) {
    if (error) *error = text;
    return false;
  };
  if (!why.empty()) return fail("progress file " + why);
  if (!j.is_object() || !j.contains("fingerprint") || !j["fingerprint"].is_string() ||
      !j.contains("round") || !j["round"].is_number_integer() || !j.contains("packs") ||
      !j["packs"].is_array()) {
    return fail("progress file " + path + ": not a progress file of the puzzle generator");
  }
  // Compared before any board is read, since the saved packs are matched to the plans purely by
  // their index.
  if (j["fingerprint"].get<std::string>() != fingerprint) {
    return fail("progress file " + path +
                ": written by a run with another seed, other packs or other options; remove "
                "it to start afresh");
  }
  for (const nlohmann::json& pack : j["packs"]) {
    pr->packs.emplace_back();
    if (!ReadBoards(pack, &pr->packs.back()))
      return fail("progress file " + path + ": a finished pack's levels cannot be read");
  }
  pr->round = j["round"].get<int>();
  // Missing lists count as empty, while a negative round is refused, as the round loop starts from
  // it.
  if (pr->round < 0 || !ReadBoards(j.value("chosen", nlohmann::json::array()), &pr->chosen) ||
      !ReadBoards(j.value("open", nlohmann::json::array()), &pr->open)) {
    return fail("progress file " + path + ": the pack under way cannot be read");
  }
  return true;
}

// The cluster a board belongs to, as the runs name it.
Canon ClusterOf(const Board& board, ClusterSearch& search) {
  return ClusterId(search.Analyze(board, kClusterCap), search.Layout());
}

}  // namespace

// Workers draw task numbers from a shared counter, so a slow task holds up only its own worker. fn
// runs concurrently and must write only to places owned by its task or worker.
void RunParallel(int tasks, int threads, const std::function<void(int task, int worker)>& fn) {
  std::atomic<int> next{0};
  auto work = [&](int worker) {
    for (int t; (t = next.fetch_add(1)) < tasks;) fn(t, worker);
  };
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread works as worker 0; with one thread none is started and
  // all tasks run in order.
  for (int w = 1; w < threads; ++w) pool.emplace_back(work, w);
  work(0);
  for (auto& t : pool) t.join();
}

bool GeneratePacks(const std::vector<PackPlan>& plans, const GeneratorOptions& options,
                   std::vector<GeneratedPack>* out, std::string* error) {
  const int threads = options.threads > 0
                          ? options.threads
                          : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  // One per worker, so that searches never share state. The first also serves the calling thread
  // outside the parallel rounds.
  std::vector<std::unique_ptr<ClusterSearch>> searches;
  for (int w = 0; w < threads; ++w) searches.push_back(std::make_unique<ClusterSearch>());
  // The ids of the clusters taken by all packs so far; it is touched only between parallel rounds
  // and so needs no lock.
  std::set<Canon> used;
  Solver solver;
  out->clear();
  const bool saving = !options.progressFile.empty();
  const std::string fingerprint = saving ? Fingerprint(plans, options) : std::string();
  Progress saved, now;
  if (saving && !LoadProgress(options.progressFile, fingerprint, &saved, error)) return false;
  auto text = [](const std::vector<std::pair<int, Board>>& boards) {
    std::vector<std::pair<int, std::string>> out;
    for (const auto& [d, board] : boards) out.push_back({d, board.ToBoardString()});
    return out;
  };

  for (size_t p = 0; p < plans.size(); ++p) {
    const PackPlan& plan = plans[p];
    const bool open = plan.maxMoves <= 0;
    // Not tied to the thread count, so that the runs and their seeds do not depend on it.
    const int roundSize = std::min(kRoundSize, 16 * ((plan.levelCount + 15) / 16));
    if (plan.levelCount <= 0 || plan.minMoves < 0 || (!open && plan.maxMoves < plan.minMoves)) {
      if (error) *error = "pack " + plan.name + ": bad move range or level count";
      return false;
    }
    std::vector<std::pair<int, Board>> chosen;
    // Levels wanted per move count, spread evenly with the remainder at the hard end.
    std::map<int, int> quota;
    if (!open) {
      // Advanced, with 50 levels over 16-24, has span 9: each move count gets 5, and the remainder
      // of 5 raises 20 to 24 to 6 each.
      int span = plan.maxMoves - plan.minMoves + 1;
      for (int d = plan.minMoves; d <= plan.maxMoves; ++d) {
        quota[d] = plan.levelCount / span + (plan.maxMoves - d < plan.levelCount % span ? 1 : 0);
      }
    }
    std::vector<RunResult> openFound;
    int firstRound = 0;
    if (p < saved.packs.size()) {
      // Finished by an earlier run: its levels again, and their clusters taken.
      for (const auto& [d, board] : saved.packs[p]) {
        Board b = *ParseBoardString(board);
        // The file holds boards only, so the cluster id is computed anew; without it a later pack
        // could take the same cluster again.
        used.insert(ClusterOf(b, *searches[0]));
        chosen.push_back({d, b});
      }
      if (static_cast<int>(chosen.size()) != plan.levelCount) {
        if (error)
          *error = "progress file " + options.progressFile + ": pack " + plan.name + " has " +
                   std::to_string(chosen.size()) + " levels, not " +
                   std::to_string(plan.levelCount);
        return false;
      }
    } else if (p == saved.packs.size()) {
      // Under way when an earlier run stopped: on from its next round.
      firstRound = saved.round;
      for (const auto& [d, board] : saved.chosen) {
        Board b = *ParseBoardString(board);
        used.insert(ClusterOf(b, *searches[0]));
        // Repeats the count the first run made, so the quotas stand as they did when the file was
        // written.
        --quota[d];
        chosen.push_back({d, b});
      }
      for (const auto& [d, board] : saved.open) {
        RunResult r;
        r.found = true;
        r.maxDistance = d;
        r.byMoves.push_back({d, *ParseBoardString(board)});
        r.id = ClusterOf(r.byMoves.front().second, *searches[0]);
        used.insert(r.id);
        openFound.push_back(std::move(r));
      }
    }
    const bool finishedBefore = p < saved.packs.size();
    // An open pack's runs are rounded up to whole rounds: 960 runs in rounds of 64 make 15. A
    // finished pack gets none and goes straight to Finish.
    const int rounds = finishedBefore ? 0
                       : open         ? (options.openRuns + roundSize - 1) / roundSize
                                      : std::max(1, options.maxRounds);
    for (int round = firstRound; round < rounds; ++round) {
      // Needed on resuming: the file may have been saved after the round that filled the pack but
      // before the pack itself was saved.
      if (!open && static_cast<int>(chosen.size()) >= plan.levelCount) break;
      std::vector<RunResult> results(roundSize);
      RunParallel(roundSize, threads, [&](int task, int worker) {
        // Round times roundSize plus task numbers the runs within a pack: round 2, size 64, task 5
        // is run 133. The pack index is mixed in so that packs draw different seeds.
        uint64_t seed = SplitMix(options.seed ^ SplitMix((p + 1) * 0x100000001ull)) +
                        static_cast<uint64_t>(round) * roundSize + task;
        // Each task writes only its own slot, so the merge below sees the runs in task order,
        // whichever finished first.
        results[task] = SearchRun(plan, SplitMix(seed), options, *searches[worker]);
      });
      // From the halfway round on, a spent quota no longer blocks a level, so rare move counts
      // cannot keep the pack from filling. With 400 rounds this starts at round index 200.
      const bool relaxed = round >= rounds / 2;
      for (RunResult& r : results) {
        if (!r.found || used.count(r.id)) continue;
        if (open) {
          // Marked at once, so a later run that ends in the same cluster is skipped; the id must
          // be read before r is moved from.
          used.insert(r.id);
          openFound.push_back(std::move(r));
          continue;
        }
        if (static_cast<int>(chosen.size()) >= plan.levelCount) break;
        // Goes from most moves down and takes at most one level per cluster. If no move count
        // fits, the cluster is not marked as used and may still serve later.
        for (auto& [d, board] : r.byMoves) {
          if (quota[d] > 0 || relaxed) {
            --quota[d];
            used.insert(r.id);
            chosen.push_back({d, board});
            break;
          }
        }
      }
      if (options.progress) {
        int have = open ? static_cast<int>(openFound.size()) : static_cast<int>(chosen.size());
        int best = 0;
        for (auto& r : openFound) best = std::max(best, r.maxDistance);
        options.progress(plan.name + ": round " + std::to_string(round + 1) + "/" +
                         std::to_string(rounds) + ", " + std::to_string(have) + " levels" +
                         (open ? ", hardest " + std::to_string(best) : ""));
      }
      if (saving) {
        // Counts rounds done, which is also the index of the round a resumed run starts with.
        now.round = round + 1;
        now.chosen = text(chosen);
        now.open.clear();
        for (const RunResult& r : openFound) {
          now.open.push_back({r.maxDistance, r.byMoves.front().second.ToBoardString()});
        }
        if (!SaveProgress(options.progressFile, fingerprint, now, error)) return false;
      }
      // Tested before keepGoing, so a pack that has just been filled is finished and saved before
      // a stop can take effect.
      if (!open && static_cast<int>(chosen.size()) >= plan.levelCount) break;
      if (options.keepGoing && !options.keepGoing()) {
        if (error) {
          *error = "stopped after round " + std::to_string(round + 1) + " of pack " + plan.name +
                   (saving ? "; the progress is in " + options.progressFile : "");
        }
        return false;
      }
    }
    if (open && !finishedBefore) {
      // Stable, so clusters of equal difficulty stay in merge order and the cut at levelCount does
      // not vary between runs.
      std::stable_sort(
          openFound.begin(), openFound.end(),
          [](const RunResult& a, const RunResult& b) { return a.maxDistance > b.maxDistance; });
      // Runs that lost the race for a cluster give it back.
      for (size_t i = plan.levelCount; i < openFound.size(); ++i) used.erase(openFound[i].id);
      for (size_t i = 0; i < openFound.size() && i < static_cast<size_t>(plan.levelCount); ++i) {
        chosen.push_back(openFound[i].byMoves.front());
      }
    }
    if (static_cast<int>(chosen.size()) < plan.levelCount) {
      if (error) {
        *error = "pack " + plan.name + ": found only " + std::to_string(chosen.size()) + " of " +
                 std::to_string(plan.levelCount) + " levels of " + std::to_string(plan.minMoves) +
                 (open ? "+" : "-" + std::to_string(plan.maxMoves)) + " moves";
      }
      return false;
    }
    GeneratedPack pack;
    pack.plan = plan;
    for (auto& [d, board] : chosen) {
      std::string why;
      pack.levels.push_back(Finish(d, board, solver, &why));
      if (!why.empty()) {
        if (error) *error = why;
        return false;
      }
    }
    // Among levels of equal moves, those where the solver reached fewer positions come first.
    std::stable_sort(pack.levels.begin(), pack.levels.end(),
                     [](const GeneratedLevel& a, const GeneratedLevel& b) {
                       if (a.moves != b.moves) return a.moves < b.moves;
                       return a.statesExplored < b.statesExplored;
                     });
    if (saving) {
      now.packs.emplace_back();
      for (const GeneratedLevel& level : pack.levels) {
        now.packs.back().push_back({level.moves, level.board.ToBoardString()});
      }
      // The state of the pack under way is cleared in the same write that adds the finished pack,
      // so a resumed run begins the next pack at round 0.
      now.round = 0;
      now.chosen.clear();
      now.open.clear();
      if (!SaveProgress(options.progressFile, fingerprint, now, error)) return false;
    }
    out->push_back(std::move(pack));
  }
  return true;
}

}  // namespace puzzle
