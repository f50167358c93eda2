// The puzzle board's settle step, paid once per move a player makes: the move count and undo
// record, the snap, the move on the puzzle::Board, the rebuild of the 6 x 6 occupancy grid from
// it, and the win test. Measured on the real board objects of a level with many blocks.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "puzzle/game/block_obj.h"
#include "puzzle/model/board.h"
#include "puzzle/game/playing_manager.h"
#include "puzzle/game/redevud_izi_game_manager.h"

namespace {

// A full board: the main block and twelve others, so the grid rebuild touches 30 cells.
const char* kBusyBoard =
    "BBBCDD"
    "EooCFG"
    "EoAAFG"
    "HHIooJ"
    "KoILLJ"
    "KMMNNo";

struct BoardRig {
  std::shared_ptr<const eng::UiLayout> layout;  // outlives the objects built from it
  std::unique_ptr<eng::Engine> engine = std::make_unique<eng::Engine>();
  PlayingManager* pm = nullptr;

  BoardRig() {
    // Built switched off, so that every component wakes up with its fields set.
    auto* canvas = eng::GameObject::Create("Canvas");
    canvas->SetActive(false);
    canvas->AddComponent<eng::Canvas>();
    auto* gm = canvas->AddComponent<RedevudIziGameManager>();
    GameModeInfor pack;
    pack.nameGameMode = "Bench";
    auto board = puzzle::ParseBoardString(kBusyBoard);
    pack.datas.push_back(JsonHelper::ToJson(board->ToRecords(true)));
    pack.hintsData.push_back(R"({"private_ad":[{"blockIndex":0,"numberMove":1}]})");
    pack.unplayable.emplace_back();
    gm->gameModeInfors.push_back(pack);
    auto* root = eng::GameObject::Create("Board", canvas);
    pm = root->AddComponent<PlayingManager>();
    auto* blocks = eng::GameObject::Create("Blocks", root);
    blocks->AddComponent<eng::RectTransform>()->sizeDelta = {600.0f, 600.0f};
    pm->blockContainer = blocks;
    PlayingManager* manager = pm;
    // The blocks come from the shipped puzzle layout's templates, as in the game.
    layout = eng::LoadUiLayout("puzzle", nullptr);
    const eng::UiLayout* ui = layout.get();
    pm->blocksPrefab = [manager, ui](int kind, eng::GameObject* parent) {
      return BlockObj::CreateTemplate(kind, parent, 100.0f, manager, *ui);
    };
    canvas->SetActive(true);
    engine->Step(1.0f / 60.0f);
    gm->SelectedGameMode(0);
    gm->CurrentLevel = &gm->AllLevels[0][0];
    gm->PlayGame();
    pm->PlayGame(0.0f);
    engine->Advance(0.1f);
  }
};

// One settle of a move: the 2-cell block at the right of the bottom row slides one cell over
// and back, move after move.
void BM_SettleMove(benchmark::State& state) {
  BoardRig rig;
  PlayingManager* pm = rig.pm;
  BlockObj* block = nullptr;
  for (BlockObj* b : pm->blockObjsInGame)
    if (b->horizontal && b->GetIntPositionY() == 0 && b->GetIntPositionX() == 3) block = b;
  if (!block) {
    state.SkipWithError("no free block on the board");
    return;
  }
  int step = 0;
  for (auto _ : state) {
    glm::vec3 from = block->position();
    glm::vec3 to = from + glm::vec3(step % 2 == 0 ? 1.0f : -1.0f, 0.0f, 0.0f);
    ++step;
    pm->selectedBlock = block;
    pm->originPositionBlock = from;
    pm->selectedPositionBlock = to;
    pm->NewPositionSelectedBlock();
    if (pm->undoActions.size() > 4096) {
      state.PauseTiming();
      pm->undoActions.clear();
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(pm->gridInGame);
  state.counters["moves"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SettleMove);

// The two parts on their own. The main block stands at column 2, so the win test reads the
// exit cells (and finds them taken).
void BM_UpdateAllGrid(benchmark::State& state) {
  BoardRig rig;
  for (auto _ : state) {
    rig.pm->UpdateAllGrid();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_UpdateAllGrid);

void BM_CheckWinGame(benchmark::State& state) {
  BoardRig rig;
  BlockObj* main = rig.pm->blockObjsInGame[0];
  for (auto _ : state) benchmark::DoNotOptimize(rig.pm->CheckWinGame(main));
}
BENCHMARK(BM_CheckWinGame);

}  // namespace
