#pragma once
// Level generation for puzzle packs.
//
// A level is picked from the cluster of a board (every position reachable from it). Each
// search run starts from a random board and climbs: it changes the board a little (adds,
// removes or moves a block), explores the new cluster completely, and keeps the change when
// the cluster's hardest position is at least as hard. Every position's optimal move count
// comes from one breadth-first search out of the cluster's solved positions.
//
// Runs are seeded from the pack list's seed, the pack and the run number, and their results
// are merged in run order, so the same seed gives the same packs whatever the thread count.
// No two levels of one generation come from the same cluster, so all levels are distinct
// puzzles, not just distinct positions.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "puzzle/model/board.h"
#include "puzzle/model/level_format.h"

namespace puzzle {

struct PackPlan {
  std::string name;
  int minMoves = 2;
  int maxMoves = 8;  // 0: no upper bound, the hardest levels found are taken
  int starRequest = 0;
  int levelCount = 50;
  int minBlocks = 6;  // block count of a run's first board, the main block included
  int maxBlocks = 10;
};

// The five packs the game ships: Beginner (2-8 moves), Medium, Advanced, Expert and Master
// (35 moves or more), 50 levels each, with rising star requirements.
std::vector<PackPlan> DefaultPackPlans();

struct GeneratedLevel {
  Board board;  // blocks numbered main first, then in reading order of the board string
  int moves = 0;
  std::vector<HintInfor> hints;  // an optimal solution
  int64_t statesExplored = 0;    // positions the solver reached while solving it
};

struct GeneratedPack {
  PackPlan plan;
  std::vector<GeneratedLevel> levels;  // easier first
};

struct GeneratorOptions {
  uint64_t seed = 1;
  int threads = 0;  // 0: one per hardware thread
  // Search runs for a pack without an upper bound. More runs find harder levels.
  int openRuns = 960;
  // Evaluations (cluster searches) per run at most.
  int runBudget = 6000;
  // A pack with a move range gives up after this many rounds of runs.
  int maxRounds = 400;
  // Receives a line of progress now and then, when set.
  std::function<void(const std::string&)> progress;
  // When set, the state of the run is written to this file after every round, and a run that
  // finds the file (written by a run with the same seed, packs and options) goes on from where
  // that one stopped, with the same result as a run that was never stopped.
  std::string progressFile;
  // Asked after every round (once the progress file is written); false stops the run, which
  // then fails with a message that says where the progress is.
  std::function<bool()> keepGoing;
};

// Generates the packs in order. Returns false and sets `error` when a pack could not be
// filled (the message names the pack and what was found).
bool GeneratePacks(const std::vector<PackPlan>& plans, const GeneratorOptions& options,
                   std::vector<GeneratedPack>* out, std::string* error = nullptr);

// Runs fn(task, worker) for tasks 0 .. tasks-1 on `threads` workers (the calling thread is worker
// 0), each task once, in no fixed order; returns when all are done.
void RunParallel(int tasks, int threads, const std::function<void(int task, int worker)>& fn);

}  // namespace puzzle
