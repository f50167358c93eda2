// Puzzle solver, generator and board benchmarks.
//
//   BM_SolveHardestMaster  optimal solve of the hardest level of the hardest shipped pack
//                          (goal: < 0.3 ms)
//   BM_SolveFiftyMoves     optimal solve of a 50-move position (goal: < 1 ms)
//   BM_SolveHardestPack    the mean optimal solve over the hardest pack's 50 levels (43-51)
//   BM_GeneratePack/N      levels per second for a small run of default pack N
//   BM_MoveSettle          one move on the board plus the win test
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "puzzle/model/board.h"
#include "puzzle/model/generator.h"
#include "puzzle/model/pack_file.h"
#include "puzzle/model/solver.h"

namespace {

// A 50-move position found by this project's generator (Master level 49 of the first five
// packs, shipped in the hardest pack since).
constexpr const char* kFiftyMoves = "ooBCCCDoBEoFDAAEoFGGHIIFoJHKKooJoLLo";

int BenchThreads() {
  const char* text = std::getenv("PUZZLE_BENCH_THREADS");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : 4;
}

puzzle::Board MustParse(const char* text) {
  std::string error;
  auto board = puzzle::ParseBoardString(text, &error);
  if (!board) {
    std::fprintf(stderr, "bad board %s: %s\n", text, error.c_str());
    std::abort();
  }
  return *board;
}

// The levels of the hardest pack (the last), easiest first.
const std::vector<puzzle::Board>& HardestPack() {
  static const std::vector<puzzle::Board> boards = [] {
    puzzle::PackFile file;
    std::vector<std::string> messages;
    if (!puzzle::LoadPackFile(puzzle::DefaultPackPath(), &file, &messages) || file.packs.empty()) {
      std::fprintf(stderr, "cannot load the shipped packs\n");
      std::abort();
    }
    std::vector<std::pair<int, puzzle::Board>> levels;
    for (const puzzle::PackLevel& level : file.packs.back().levels) {
      std::vector<BlockInfor> blocks;
      if (!level.playable || !JsonHelper::FromJson(level.data, &blocks)) continue;
      puzzle::Board b = *puzzle::Board::Place(blocks);
      levels.emplace_back(puzzle::Solve(b).moves, b);
    }
    std::stable_sort(levels.begin(), levels.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<puzzle::Board> out;
    for (auto& l : levels) out.push_back(l.second);
    return out;
  }();
  return boards;
}

// The level of the hardest pack with the longest optimal solution.
const puzzle::Board& HardestMaster() {
  return HardestPack().back();
}

void SolveBench(benchmark::State& state, const puzzle::Board& board) {
  puzzle::Solver solver;
  puzzle::SolveResult r;
  for (auto _ : state) {
    r = solver.Solve(board);
    benchmark::DoNotOptimize(r.moves);
  }
  state.counters["moves"] = r.moves;
  state.counters["states"] = static_cast<double>(r.statesExplored);
  state.counters["states_per_s"] = benchmark::Counter(
      static_cast<double>(r.statesExplored) * state.iterations(), benchmark::Counter::kIsRate);
  state.SetLabel(board.ToBoardString());
}

void BM_SolveHardestMaster(benchmark::State& state) {
  SolveBench(state, HardestMaster());
}
BENCHMARK(BM_SolveHardestMaster)->Unit(benchmark::kMicrosecond);

void BM_SolveFiftyMoves(benchmark::State& state) {
  static const puzzle::Board board = MustParse(kFiftyMoves);
  SolveBench(state, board);
}
BENCHMARK(BM_SolveFiftyMoves)->Unit(benchmark::kMicrosecond);

// Every level of the hardest pack in turn: the time is the mean of one solve over the pack.
void BM_SolveHardestPack(benchmark::State& state) {
  const std::vector<puzzle::Board>& boards = HardestPack();
  puzzle::Solver solver;
  size_t at = 0;
  int64_t states = 0, moves = 0, solves = 0;
  for (auto _ : state) {
    const puzzle::SolveResult r = solver.Solve(boards[at]);
    benchmark::DoNotOptimize(r.moves);
    states += r.statesExplored;
    moves += r.moves;
    ++solves;
    at = (at + 1) % boards.size();
  }
  state.counters["levels"] = static_cast<double>(boards.size());
  state.counters["mean_moves"] = solves ? static_cast<double>(moves) / solves : 0.0;
  state.counters["mean_states"] = solves ? static_cast<double>(states) / solves : 0.0;
}
BENCHMARK(BM_SolveHardestPack)->Unit(benchmark::kMicrosecond);

// A small run of one default pack: a few levels of the closed packs, one level of Master from
// a short search, on four threads (the machine is shared; PUZZLE_BENCH_THREADS changes it).
void BM_GeneratePack(benchmark::State& state) {
  puzzle::PackPlan plan = puzzle::DefaultPackPlans()[state.range(0)];
  const bool open = plan.maxMoves <= 0;
  plan.levelCount = open ? 1 : 5;
  puzzle::GeneratorOptions options;
  options.seed = 99;
  options.openRuns = 16;
  options.threads = BenchThreads();
  int64_t levels = 0;
  for (auto _ : state) {
    std::vector<puzzle::GeneratedPack> packs;
    std::string error;
    if (!puzzle::GeneratePacks({plan}, options, &packs, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    levels += static_cast<int64_t>(packs[0].levels.size());
    options.seed++;
  }
  state.SetLabel(plan.name);
  state.counters["levels_per_s"] =
      benchmark::Counter(static_cast<double>(levels), benchmark::Counter::kIsRate);
  state.counters["threads"] = options.threads;
}
BENCHMARK(BM_GeneratePack)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_GeneratePack)
    ->Arg(4)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// Settling a move: slide a block and run the win test, back and forth.
void BM_MoveSettle(benchmark::State& state) {
  puzzle::Board board = HardestMaster();
  int block = -1, delta = 0;
  for (int i = 1; i < board.BlockCount() && block < 0; ++i) {
    puzzle::MoveRange r = board.Range(i);
    if (r.max > board.Block(i).Along())
      block = i, delta = 1;
    else if (r.min < board.Block(i).Along())
      block = i, delta = -1;
  }
  if (block < 0) {
    state.SkipWithError("no block can move");
    return;
  }
  for (auto _ : state) {
    bool moved = board.Move(block, delta);
    bool won = board.CheckWin(0);
    benchmark::DoNotOptimize(moved);
    benchmark::DoNotOptimize(won);
    delta = -delta;
  }
}
BENCHMARK(BM_MoveSettle);

}  // namespace
