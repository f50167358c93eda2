// The puzzle in the window: the board as a player sees it, and a level played to the end with
// mouse drags through the real input path.
#include "desktop_test_support.h"
#include "puzzle/game/block_obj.h"
#include "puzzle/model/board.h"
#include "puzzle/game/playing_manager.h"
#include "puzzle/model/solver.h"

namespace {

class DesktopPuzzle : public ::testing::Test {
 protected:
  void SetUp() override { desktop_test::PrepareEnvironment(); }
  // Opens the puzzle and its first level the way a player taps through.
  std::unique_ptr<desktop::Frontend> OpenFirstLevel() {
    std::string err;
    auto f = desktop_test::Open(desktop_test::SmallWindow("10", 1170, 540), &err);
    EXPECT_EQ(err, "");
    if (!err.empty()) return nullptr;
    desktop_test::Frames(*f, 60);
    for (const char* name : {"Pack_0", "Level_1"}) {
      eng::GameObject* go = eng::GameObject::Find(name);
      EXPECT_NE(go, nullptr) << name;
      if (!go) return nullptr;
      desktop_test::Click(*f, desktop_test::CentreOf(*f, go));
      desktop_test::Frames(*f, 240);  // screen changes, the ad pause, the blocks flying in
      EXPECT_TRUE(desktop_test::WaitOutAd(*f));
      desktop_test::Frames(*f, 30);
    }
    EXPECT_NE(PlayingManager::instance, nullptr);
    if (!PlayingManager::instance || PlayingManager::instance->blockObjsInGame.empty())
      return nullptr;
    return f;
  }
};

puzzle::Board BoardOf(const PlayingManager& m) {
  std::vector<puzzle::PlacedBlock> blocks;
  for (BlockObj* b : m.blockObjsInGame)
    blocks.push_back(
        {b->GetIntPositionX(), b->GetIntPositionY(),
         puzzle::GetBlockType(b->GetHorizontal(), b->GetBlockRange(), b->GetBlockSpecial())});
  std::string err;
  auto board = puzzle::Board::FromBlocks(blocks, &err);
  EXPECT_TRUE(board) << err;
  return board ? *board : puzzle::Board();
}

TEST_F(DesktopPuzzle, BoardShowsAndALevelIsPlayedToTheEndWithTheMouse) {
  auto f = OpenFirstLevel();
  ASSERT_TRUE(f);
  PlayingManager& m = *PlayingManager::instance;

  desktop::Capture shot = f->Grab();
  auto stats = desktop_test::ColourStats(shot);
  EXPECT_GT(stats.distinct, 12);
  EXPECT_GT(stats.lumaStdDev, 10.0);
  // The main block is drawn in its own colour where the board puts it (sampled on the car's
  // body between its windows, near the lower edge).
  BlockObj* main = m.blockObjsInGame[0];
  ASSERT_TRUE(main->GetBlockSpecial());
  glm::vec2 mainPx = f->CanvasToWindow(
      m.ToCanvas({main->GetIntPositionX() + 1.0f, main->GetIntPositionY() + 0.15f}));
  glm::vec4 want = main->image->color * 255.0f;
  glm::ivec4 got = shot.At(static_cast<int>(mainPx.x), static_cast<int>(mainPx.y));
  EXPECT_LE(std::abs(got.x - want.x) + std::abs(got.y - want.y) + std::abs(got.z - want.z), 60)
      << "main block pixel " << desktop_test::Describe(got);

  puzzle::SolveResult plan = puzzle::Solve(BoardOf(m));
  ASSERT_TRUE(plan.solvable);
  ASSERT_FALSE(plan.hints.empty());
  for (const auto& h : plan.hints) {
    ASSERT_LT(h.blockIndex, static_cast<int>(m.blockObjsInGame.size()));
    BlockObj* b = m.blockObjsInGame[h.blockIndex];
    glm::vec2 cell{b->GetIntPositionX() + 0.5f, b->GetIntPositionY() + 0.5f};
    glm::vec2 step = b->GetHorizontal() ? glm::vec2(h.numberMove, 0) : glm::vec2(0, h.numberMove);
    glm::vec2 from = f->CanvasToWindow(m.ToCanvas(cell));
    glm::vec2 to = f->CanvasToWindow(m.ToCanvas(cell + step));
    int before = b->GetHorizontal() ? b->GetIntPositionX() : b->GetIntPositionY();
    // A slow, steady drag: press, eight moves, release.
    desktop_test::PushMouse(*f, SDL_MOUSEMOTION, from);
    desktop_test::PushMouse(*f, SDL_MOUSEBUTTONDOWN, from);
    f->Frame(1.0f / 60.0f, false);
    for (int i = 1; i <= 8; ++i) {
      desktop_test::PushMouse(*f, SDL_MOUSEMOTION, from + (to - from) * (i / 8.0f));
      desktop_test::Frames(*f, 2);
    }
    desktop_test::Frames(*f, 6);
    desktop_test::PushMouse(*f, SDL_MOUSEBUTTONUP, to);
    desktop_test::Frames(*f, 30);
    if (m.isWinGame) break;  // the main block drove out on its last move
    int after = b->GetHorizontal() ? b->GetIntPositionX() : b->GetIntPositionY();
    ASSERT_EQ(after, before + h.numberMove) << "block " << h.blockIndex;
  }
  desktop_test::Frames(*f, 60);
  EXPECT_TRUE(m.isWinGame);
}

}  // namespace
