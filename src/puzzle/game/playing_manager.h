#pragma once
// Runs one puzzle level on the board: places the level's blocks from the pools, lets the player
// drag or flick a block along its axis, snaps it to whole cells, counts moves, records undo
// steps, detects the win when the main block reaches the exit, and carries out replay, undo and
// the hint demonstration.
//
// The rules live in the puzzle::Board it owns: where a block may go, what a move does to the
// cells and when the main block is out. The block objects are its pictures; the manager asks the
// board for a block's range at touch-down and tells it every settled move, undo and replay. The
// 6 x 6 occupancy grid (gridInGame) is rebuilt from the board after each change.
//
// Input arrives from the blocks' pointer handlers and is processed once per frame in Update, in
// the order touch-down, drag, release, settle, so a plain release settles in its own frame and
// a flick settles in the first processed frame after its glide.

#include <glm/glm.hpp>

#include <functional>
#include <string_view>
#include <vector>

#include "engine/instance_slot.h"
#include "engine/object.h"
#include "puzzle/game/block_obj.h"
#include "puzzle/game/screen_fit.h"
#include "puzzle/model/board.h"

namespace eng {
class Button;
class GameObject;
}  // namespace eng

// One undo step: the moved block and where it stood at touch-down.
struct UndoAction {
  eng::Ref<BlockObj> block;
  glm::vec3 prevPosition{0.0f};
  void Action() const {
    if (BlockObj* b = block.get()) b->SetPosition(prevPosition);
  }
};

class PlayingManager : public MonoHandler {
 public:
  static inline eng::InstanceSlot<PlayingManager> instance;

  // The cell box covering each cell (row y, column x), as the board places the blocks.
  std::vector<GridContainer> gridInGame = std::vector<GridContainer>(6);
  // The five block templates by kind (0 to 4): builds a new block object of that kind.
  std::function<BlockObj*(int kind, eng::GameObject* parent)> blocksPrefab;
  eng::GameObject* blockContainer = nullptr;
  eng::GameObject* arrowImage = nullptr;
  std::vector<BlockObj*> blockObjsInGame;
  // The buttons beside the board (hint, replay, undo, pause), in any order: the board finds the
  // one it means by its name.
  std::vector<eng::Button*> buttonsInGame;
  std::vector<glm::vec3> listStartPosition;
  std::vector<UndoAction> undoActions;
  BlockObj* blockSpecial = nullptr;
  std::vector<BlockObj*> blockObjsWidth2, blockObjsWidth3, blockObjsHeight2, blockObjsHeight3;
  BlockObj* selectedBlock = nullptr;
  BlockObj* shadowBlock = nullptr;
  bool isMoveBeginGame = false;
  bool isPause = false;
  bool isWinGame = false;
  bool isHint = false;
  int countHint = 0;
  bool blockDrag = false;
  glm::vec2 FirstSelectPoint{0.0f};
  glm::vec3 FirstBlockPoint{0.0f};
  glm::vec3 originPositionBlock{0.0f};
  glm::vec3 selectedPositionBlock{0.0f};
  int blockMovePointMax = 0;
  int blockMovePointMin = 0;
  float startDrag = 0.0f;
  glm::vec3 startInput{0.0f};
  bool autoMoveBlock = false;
  bool triggerAutoMoveBlock = false;

  // --- level start and state ---
  void PlayGame(float waitTime);
  void Reset(bool move);
  void ClearAllGrid();
  // Rebuilds gridInGame from the board.
  void UpdateAllGrid();
  BlockObj* GetBlockObj(bool isPortrait, int width, bool special);
  static int GetBlockType(bool isPortrait, int width, bool special);
  void VisibleButton(bool v);
  void HideAllBlock();
  void OnEventPause(bool pause);
  void ShowRectBanner();
  void ShowInterstitial();

  // --- replay, undo and hints ---
  void ReplayGame(bool move);
  void UndoGame();
  void HintGame();
  void ShowHintGame(int position, int numberHint);
  void FinishHintGame();

  // --- moves and the win ---
  void NewPositionSelectedBlock();
  bool CheckWinGame(BlockObj* block);
  void WinGame();

  // The block that owns a cell box (its parent's parent), or null.
  static BlockObj* OwnerOf(eng::GameObject* box);

  // The level's board as the player has left it; block k is blockObjsInGame[k].
  const puzzle::Board& board() const { return board_; }
  // The board number of a block of this level, or -1 (the hint shadow, a pooled block).
  int BoardIndexOf(const BlockObj* block) const;
  // Seconds from a level's placement until input opens, for a block list of n elements.
  static float StartDelay(size_t elementCount) {
    return static_cast<float>(elementCount) / 1.7f * 0.45f;
  }

  // --- pointer input, from the blocks (canvas units) ---
  void PointerDown(BlockObj* block, glm::vec2 canvasPos);
  void PointerMove(glm::vec2 canvasPos);
  void PointerUp(glm::vec2 canvasPos);
  // Canvas units to board units, through the board's rectangle.
  glm::vec2 ToBoard(glm::vec2 canvasPos) const;
  // Board units to canvas units (the centre of cell (x, y) for whole numbers + 0.5).
  glm::vec2 ToCanvas(glm::vec2 boardPos) const;

  // The per-frame input step (SelectedAndDragBlock).
  void SelectedAndDragBlock();

 protected:
  void Awake() override;
  void Update() override;

 private:
  void PlaceLevel();
  void Drag(glm::vec2 p);
  void Release(glm::vec2 p);
  void SetButton(std::string_view name, bool interactable);
  BlockObj* GetBlockObj(puzzle::BlockKind kind);
  // Tells the board that `block` now stands where its object is (undo, a refused hint move).
  void PutOnBoard(BlockObj* block);
  // Tells the board that `block` settled with its first cell at `along`.
  void SettleOnBoard(BlockObj* block, int along);

  struct Pending {
    bool down = false;
    bool up = false;
    eng::Ref<BlockObj> downBlock;
    glm::vec2 downPos{0.0f};
    glm::vec2 upPos{0.0f};
  };
  Pending pending_;
  puzzle::Board board_;
  puzzle::Board startBoard_;  // as placed, for replay and hints
  glm::vec2 pointer_{0.0f};   // the last pointer position seen, canvas units
};
