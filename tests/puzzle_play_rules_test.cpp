// One set of rules: a move played by a finger in the real puzzle scene and the same move made on
// a puzzle::Board end alike (the blocks' places, every block's reach, the occupancy grid and the
// win), so a change to a rule in the board is a change to the game.
#include <gtest/gtest.h>

#include "puzzle_play_support.h"

namespace {

using puzzle_test::LevelFromBoard;
using puzzle_test::Pack;
using puzzle_test::PuzzleGame;

struct RuleCase {
  const char* name;
  const char* board;  // 36 cells, row y = 5 first
  int block;          // the block dragged
  int cells;          // cells asked along its axis
};

void PrintTo(const RuleCase& c, std::ostream* os) {
  *os << c.name;
}

class SceneAndBoard : public ::testing::TestWithParam<RuleCase> {};

// Every block's reach on the scene's board against the model's, block by block.
void ExpectSameReach(PlayingManager* pm, const puzzle::Board& model) {
  ASSERT_EQ(pm->blockObjsInGame.size(), static_cast<size_t>(model.BlockCount()));
  for (int k = 0; k < model.BlockCount(); ++k) {
    SCOPED_TRACE("block " + std::to_string(k));
    BlockObj* b = pm->blockObjsInGame[static_cast<size_t>(k)];
    EXPECT_EQ(b->PointCanMoveInLine(false), model.Range(k).min);
    EXPECT_EQ(b->PointCanMoveInLine(true), model.Range(k).max);
  }
}

// The grid the scene exposes holds, at each cell, a box of the block the model puts there.
void ExpectSameGrid(PlayingManager* pm, const puzzle::Board& model) {
  for (int y = 0; y < puzzle::kGridHeight; ++y) {
    for (int x = 0; x < puzzle::kGridWidth; ++x) {
      SCOPED_TRACE("column " + std::to_string(x) + ", row " + std::to_string(y));
      const int k = model.At(x, y);
      BlockObj* owner = PlayingManager::OwnerOf(pm->gridInGame[y].grids[x]);
      EXPECT_EQ(owner, k < 0 ? nullptr : pm->blockObjsInGame[static_cast<size_t>(k)]);
    }
  }
}

TEST_P(SceneAndBoard, AMoveEndsAlike) {
  const RuleCase& c = GetParam();
  std::string error;
  std::optional<puzzle::Board> model = puzzle::ParseBoardString(c.board, &error);
  ASSERT_TRUE(model.has_value()) << error;

  PuzzleGame game;
  game.UsePacks({Pack("Rules", 0, {LevelFromBoard(c.board, {{0, 1}}, false)})});
  ASSERT_EQ(game.Launch(), "");
  game.Wait(0.5f);
  game.OpenLevel(0, 1);
  PlayingManager* pm = game.Board();
  {
    SCOPED_TRACE("before the move");
    ExpectSameReach(pm, *model);
    ExpectSameGrid(pm, *model);
  }

  // The model: as far along the axis as asked, within the board's reach.
  const int along = model->Block(c.block).Along();
  const int target = model->Clamp(c.block, along + c.cells);
  if (target != along) {
    ASSERT_TRUE(model->Move(c.block, target - along));
  }

  // The scene: a slow drag, which settles where it is let go.
  const std::string name = "Block_" + std::to_string(c.block);
  ASSERT_EQ(game.Drag(name, static_cast<float>(c.cells), 0.5f), "");
  game.Frames(1);

  EXPECT_EQ(pm->board().ToBoardString(), model->ToBoardString());
  EXPECT_EQ(game.Progress()->move, target != along ? 1 : 0);
  const bool wins = model->CheckWin(0);
  EXPECT_EQ(pm->isWinGame, wins);
  for (int k = 0; k < model->BlockCount(); ++k) {
    // The winner is on its glide out; the board keeps it where it settled.
    if (wins && k == 0) continue;
    SCOPED_TRACE("block " + std::to_string(k));
    const puzzle::PlacedBlock& p = model->Block(k);
    EXPECT_EQ(glm::vec2(pm->blockObjsInGame[static_cast<size_t>(k)]->position()),
              glm::vec2(p.x, p.y));
  }
  SCOPED_TRACE("after the move");
  ExpectSameReach(pm, *model);
  ExpectSameGrid(pm, *model);
}

const char* kOpenRow =
    "oooooo"
    "oooooo"
    "AAoooo"
    "oooooo"
    "oooooo"
    "BBoooo";
const char* kStack =  // C (block 1) above B (block 2) in column 4
    "oooooo"
    "ooooCo"
    "AAooCo"
    "ooooBo"
    "ooooBo"
    "oooooo";
const char* kAtExit =
    "oooooo"
    "oooooo"
    "ooooAA"
    "oooooo"
    "oooooo"
    "oooooo";

INSTANTIATE_TEST_SUITE_P(
    Moves, SceneAndBoard,
    ::testing::Values(RuleCase{"SlidesTheCellsAsked", kOpenRow, 1, 3},
                      RuleCase{"StopsAtTheEdge", kOpenRow, 1, 6},
                      RuleCase{"ATouchMovesNothing", kOpenRow, 1, 0},
                      RuleCase{"ALongBlockStopsAtABlock",
                               "oooooo"
                               "oooooo"
                               "AAoooo"
                               "oooooo"
                               "oooooo"
                               "BBBoCC",
                               1, 3},
                      RuleCase{"ABlockBelowAnotherCannotRise", kStack, 2, 2},
                      RuleCase{"AVerticalBlockDropsToTheFloor", kStack, 2, -3},
                      RuleCase{"AVerticalBlockRisesToTheTop", kStack, 1, 2},
                      RuleCase{"TheMainBlockStopsBehindABlock",
                               "oooooo"
                               "oooooo"
                               "oAAooB"
                               "oooooB"
                               "oooooo"
                               "oooooo",
                               0, 3},
                      RuleCase{"TheMainBlockBacksOff",
                               "oooooo"
                               "oooooB"
                               "ooAAoB"
                               "oooooo"
                               "oooooo"
                               "oooooo",
                               0, -2},
                      RuleCase{"AMoveOpensTheExitRow",
                               "oooooo"
                               "ooooBo"
                               "AAooBo"
                               "oooooo"
                               "oooooo"
                               "oooooo",
                               1, 1},
                      RuleCase{"DroppedAtColumnThreeWins", kAtExit, 0, -1},
                      RuleCase{"DroppedAtColumnOneDoesNotWin", kAtExit, 0, -3}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

}  // namespace
