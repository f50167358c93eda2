/*
 * Carries a level from placement to the win. PlayGame schedules PlaceLevel, which fills the board
 * and a parallel list of block objects, so that one index names the same block in both. Pointer
 * calls only store events; Update later turns them into a selection, a drag and a release, and
 * NewPositionSelectedBlock settles the result. Replay, undo and hints change the same board and
 * objects, and each must rebuild the grid afterwards. Two flags, triggerAutoMoveBlock and
 * autoMoveBlock, hold back the settling while a flicked block glides.
 */
#include "puzzle/game/playing_manager.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "puzzle/model/board.h"
#include "puzzle/game/hand_move.h"
#include "puzzle/game/puzzle_services.h"
#include "puzzle/game/redevud_izi_game_manager.h"
#include "puzzle/game/timer.h"

namespace {
// The helps the board turns on and off, by their names in the layout.
constexpr std::string_view kReplayButton = "OnEventReplay";
constexpr std::string_view kUndoButton = "OnEventUndo";
constexpr float kFlickGlide = 0.3f;

// Null when there is no manager or no current level, so callers test the result before using it.
Level* RunningLevel() {
  auto* gm = RedevudIziGameManager::instance.get();
  return gm ? gm->CurrentLevel : nullptr;
}
}  // namespace

void PlayingManager::Awake() {
  instance.Register(this);
}

// ---------------------------------------------------------------- level start and state

void PlayingManager::PlayGame(float waitTime) {
  isPause = false;
  // HideAllBlock finds blocks through this list. Blocks of an earlier level must be hidden before
  // this call, or they stay active and the pools cannot hand them out again.
  blockObjsInGame.clear();
  listStartPosition.clear();
  Timer::Schedule(this, waitTime, [this] { PlaceLevel(); });
}

void PlayingManager::PlaceLevel() {
  Reset(false);
  ClearAllGrid();
  // Both boards are emptied before the checks below, so a level that is refused leaves no blocks
  // of the previous one behind in them.
  board_ = startBoard_ = puzzle::Board{};
  Level* level = RunningLevel();
  if (!level) return;
  auto* gm = RedevudIziGameManager::instance.get();
  if (gm && !gm->IsPlayable(*level)) {
    eng::Log::Error("[PlayingManager] level {} of pack {} cannot be played: {}", level->levelStage,
                    level->gameMode, gm->UnplayableReason(*level));
    return;
  }
  level->Load();
  // The board's placement rules also go into the record, which the level list draws from.
  auto& records = level->levelData.blockInfors;
  puzzle::Board::ApplyPlacementRules(&records);
  std::string error;
  std::optional<puzzle::Board> placed = puzzle::Board::Place(records, &error);
  if (!placed) {
    eng::Log::Error("[PlayingManager] level {} of pack {} cannot be placed: {}", level->levelStage,
                    level->gameMode, error);
    return;
  }
  for (int k = 0; k < placed->BlockCount(); ++k) {
    const puzzle::PlacedBlock& p = placed->Block(k);
    BlockObj* b = GetBlockObj(p.kind);
    if (!b) {
      eng::Log::Error("[PlayingManager] no block object of kind {} to place block {}",
                      static_cast<int>(p.kind), k);
      // Placement is all or nothing. The blocks placed so far are hidden while the list still
      // names them, and only then is the list cleared.
      HideAllBlock();
      blockObjsInGame.clear();
      listStartPosition.clear();
      return;
    }
    // The pool hands out inactive objects, so this block must be active before the next pass;
    // otherwise a second block of the same kind would get the same object.
    b->gameObject()->SetActive(true);
    b->gameObject()->name = "Block_" + std::to_string(k);
    b->boardIndex = k;
    glm::vec3 at(static_cast<float>(p.x), static_cast<float>(p.y), 0.0f);
    b->SetUp(at);
    blockObjsInGame.push_back(b);
    listStartPosition.push_back(at);
  }
  // The boards are set only once every block has its object, so block k of the board and entry k
  // of the list always match here.
  board_ = startBoard_ = *placed;
  UpdateAllGrid();
}

void PlayingManager::Reset(bool move) {
  isWinGame = false;
  if (arrowImage) arrowImage->SetActive(true);
  // With move true, input is open at once. With false, input and buttons stay off until the timer
  // below opens them.
  isMoveBeginGame = move;
  if (!move) VisibleButton(false);
  undoActions.clear();
  SetButton(kUndoButton, false);
  isHint = false;
  countHint = 0;
  selectedBlock = nullptr;
  // A flick that was gliding when the level was left never reports its end; without this the
  // next level would wait for it for ever and take no touch.
  blockDrag = false;
  autoMoveBlock = false;
  triggerAutoMoveBlock = false;
  if (shadowBlock) {
    shadowBlock->gameObject()->SetActive(false);
    shadowBlock = nullptr;
  }
  Level* level = RunningLevel();
  size_t n = level ? level->levelData.blockInfors.size() : 0;
  // The wait grows with the number of blocks: ten give 10 / 1.7 * 0.45, about 2.65 seconds.
  Timer::Schedule(this, StartDelay(n), [this] {
    isMoveBeginGame = true;
    VisibleButton(true);
  });
}

void PlayingManager::ClearAllGrid() {
  for (auto& row : gridInGame)
    for (auto& slot : row.grids) slot = nullptr;
}

void PlayingManager::UpdateAllGrid() {
  ClearAllGrid();
  // In block order, as the board fills its own cells.
  const size_t n = std::min(static_cast<size_t>(board_.BlockCount()), blockObjsInGame.size());
  for (size_t k = 0; k < n; ++k) {
    const puzzle::PlacedBlock& p = board_.Block(static_cast<int>(k));
    blockObjsInGame[k]->UpdateBoxGrid(p.x, p.y);
  }
}

int PlayingManager::BoardIndexOf(const BlockObj* block) const {
  if (!block) return -1;
  const int k = block->boardIndex;
  // The number alone proves nothing, because a pooled block keeps the one from its last placement.
  // A hint shadow may still carry 2, for example, while entry 2 of the list is another block, so
  // the object itself is compared too.
  if (k < 0 || k >= board_.BlockCount() || k >= static_cast<int>(blockObjsInGame.size()) ||
      blockObjsInGame[static_cast<size_t>(k)] != block)
    return -1;
  return k;
}

void PlayingManager::PutOnBoard(BlockObj* block) {
  const int k = BoardIndexOf(block);
  if (k < 0) return;
  const glm::vec3 p = block->position();
  // Only the coordinate along the block's axis is passed on, since a block never changes its row
  // or column across it.
  board_.SetAlong(k, block->horizontal ? static_cast<int>(p.x) : static_cast<int>(p.y));
}

void PlayingManager::SettleOnBoard(BlockObj* block, int along) {
  const int k = BoardIndexOf(block);
  if (k < 0) return;
  // The board takes a signed step, not a target: going from cell 1 to cell 4 is a move of 3. A
  // step of zero needs no call.
  const int delta = along - board_.Block(k).Along();
  if (delta == 0 || board_.Move(k, delta)) return;
  // The range was taken at touch-down; an undo during a flick's glide can have filled a cell
  // of it since. The block lands where the glide took it, as on screen.
  board_.SetAlong(k, along);
}

int PlayingManager::GetBlockType(bool isPortrait, int width, bool special) {
  return static_cast<int>(puzzle::GetBlockType(isPortrait, width, special));
}

BlockObj* PlayingManager::GetBlockObj(bool isPortrait, int width, bool special) {
  return GetBlockObj(puzzle::GetBlockType(isPortrait, width, special));
}

BlockObj* PlayingManager::GetBlockObj(puzzle::BlockKind blockKind) {
  const int kind = static_cast<int>(blockKind);
  // Kind 4 has a single object, built on first use and returned again even while it is active.
  if (kind == 4) {
    if (!blockSpecial && blocksPrefab) blockSpecial = blocksPrefab(4, blockContainer);
    return blockSpecial;
  }
  std::vector<BlockObj*>* pool = kind == 0   ? &blockObjsWidth2
                                 : kind == 1 ? &blockObjsWidth3
                                 : kind == 2 ? &blockObjsHeight2
                                             : &blockObjsHeight3;
  // The block is returned still inactive and counts as free until the caller activates it.
  for (BlockObj* b : *pool)
    if (!b->gameObject()->activeSelf()) return b;
  if (!blocksPrefab) return nullptr;
  BlockObj* b = blocksPrefab(kind, blockContainer);
  if (b) pool->push_back(b);
  return b;
}

void PlayingManager::SetButton(std::string_view name, bool interactable) {
  for (eng::Button* b : buttonsInGame)
    if (b && b->gameObject()->name == name) b->interactable = interactable;
}

void PlayingManager::VisibleButton(bool v) {
  for (eng::Button* b : buttonsInGame)
    if (b) b->interactable = v;
}

void PlayingManager::HideAllBlock() {
  for (BlockObj* b : blockObjsInGame) {
    b->DeActiveMoveEffect();
    b->StopGlide();
    b->VisibleBoxs(false);
    b->gameObject()->SetActive(false);
  }
  // The shadow comes from the pools but is not in blockObjsInGame, so the loop above does not
  // reach it.
  if (shadowBlock) {
    shadowBlock->gameObject()->SetActive(false);
    shadowBlock = nullptr;
  }
  if (HandMove::instance) HandMove::instance->DeActiveHandMove();
}

void PlayingManager::OnEventPause(bool pause) {
  isPause = pause;
  if (pause) ShowRectBanner();
}

void PlayingManager::ShowRectBanner() {
  if (puzzle::services::RectBanner_OnOff() != 1) return;
  if (puzzle::services::ShowDoublebanner() != 1) puzzle::services::HideBanner();
  puzzle::services::ShowRectBanner();
}

void PlayingManager::ShowInterstitial() {
  if (puzzle::services::IntAdsOffDuringTest() == 1 && puzzle::services::IsInterstitialAvailable())
    puzzle::services::ShowInterstitial();
}

// ---------------------------------------------------------------- replay, undo, hints

void PlayingManager::ReplayGame(bool move) {
  // The flag is inverted: ReplayGame(true) closes input for the start delay, while
  // ReplayGame(false), used for hints, leaves it open.
  Reset(!move);
  board_ = startBoard_;
  for (size_t k = 0; k < blockObjsInGame.size() && k < listStartPosition.size(); ++k) {
    blockObjsInGame[k]->SetUp(listStartPosition[k]);
    blockObjsInGame[k]->gameObject()->SetActive(true);
  }
  UpdateAllGrid();
  if (HandMove::instance) HandMove::instance->DeActiveHandMove();
  if (shadowBlock) shadowBlock->gameObject()->SetActive(false);
  if (auto* gm = RedevudIziGameManager::instance.get()) gm->PlayGame();
}

void PlayingManager::UndoGame() {
  if (!undoActions.empty()) {
    undoActions.back().Action();
    // PutOnBoard reads the object's position, so the object has to be moved back first. The step
    // is removed only after both have used it.
    PutOnBoard(undoActions.back().block.get());
    undoActions.pop_back();
    UpdateAllGrid();
    if (auto* gm = RedevudIziGameManager::instance.get()) gm->UpdateMove();
  }
  if (undoActions.empty()) SetButton(kUndoButton, false);
}

void PlayingManager::HintGame() {
  // The replay comes first because the steps are shown from the start layout, and because its
  // Reset clears isHint and the hint counter, which would undo the settings below.
  ReplayGame(false);
  UpdateAllGrid();
  SetButton(kReplayButton, false);
  SetButton(kUndoButton, false);
  isHint = true;
  Level* level = RunningLevel();
  if (!level || level->hintContainer.hints.empty()) {
    // A level without a stored solution has nothing to show.
    eng::Log::Warn("[PlayingManager] the level has no hint steps to show");
    FinishHintGame();
    return;
  }
  ShowHintGame(level->hintContainer.hints[0].blockIndex, 0);
}

void PlayingManager::ShowHintGame(int position, int numberHint) {
  Level* level = RunningLevel();
  // The position is an index into blockObjsInGame. A step that does not fit the list ends the
  // whole demonstration instead of being skipped.
  if (!level || position < 0 || position >= static_cast<int>(blockObjsInGame.size()) ||
      numberHint < 0 || numberHint >= static_cast<int>(level->hintContainer.hints.size())) {
    eng::Log::Warn("[PlayingManager] hint step {} names no block on the board", numberHint);
    FinishHintGame();
    return;
  }
  for (BlockObj* b : blockObjsInGame) b->VisibleFade(true);
  BlockObj* hinted = blockObjsInGame[position];
  hinted->VisibleFade(false);

  // The old shadow gets its normal look back and is deactivated before a new one is requested, so
  // the pool can offer the same object for the next step.
  if (shadowBlock) {
    shadowBlock->gameObject()->SetActive(false);
    shadowBlock->VisibleImageObj(true);
    shadowBlock->VisibleHintObj(false);
  }
  shadowBlock = GetBlockObj(hinted->horizontal, hinted->blockRange, false);
  if (!shadowBlock) return;
  shadowBlock->gameObject()->name = "Block_Shadow_" + hinted->gameObject()->name;
  shadowBlock->VisibleHintObj(true);
  shadowBlock->VisibleFade(false);
  shadowBlock->VisibleImageObj(false);
  shadowBlock->gameObject()->SetActive(true);
  shadowBlock->SetPosition(
      hinted->GetHintPosition(level->hintContainer.hints[numberHint].numberMove));
  // Draw the shadow under the blocks, so the moved block covers it when it arrives.
  shadowBlock->gameObject()->SetAsFirstSibling();

  if (HandMove::instance) {
    HandMove::instance->DeActiveHandMove();
    HandMove::instance->ActiveHandMove(hinted->position(), shadowBlock->position());
  }
}

void PlayingManager::FinishHintGame() {
  for (BlockObj* b : blockObjsInGame) b->VisibleFade(false);
  isHint = false;
  VisibleButton(true);
  if (HandMove::instance) HandMove::instance->DeActiveHandMove();
  if (shadowBlock) shadowBlock->gameObject()->SetActive(false);
}

// ---------------------------------------------------------------- moves and the win

void PlayingManager::NewPositionSelectedBlock() {
  blockDrag = false;
  BlockObj* block = selectedBlock;
  if (!block) return;
  const glm::vec3 sel = selectedPositionBlock;
  const glm::vec3 org = originPositionBlock;
  if (static_cast<int>(sel.x) != static_cast<int>(org.x) ||
      static_cast<int>(sel.y) != static_cast<int>(org.y)) {
    undoActions.push_back({block, org});
    if (!isHint) SetButton(kUndoButton, true);
    if (auto* gm = RedevudIziGameManager::instance.get()) gm->UpdateMove();
  }
  const int rx = puzzle::RoundHalfEven(sel.x);
  const int ry = puzzle::RoundHalfEven(sel.y);

  if (isHint && shadowBlock) {
    glm::vec3 s = shadowBlock->position();
    // A hint step counts only if the block ends in the shadow's cell. Otherwise the block returns
    // to where it was touched and countHint stays, so the same step is still shown.
    if (static_cast<int>(s.x) != rx || static_cast<int>(s.y) != ry) {
      block->SetPosition(org);
      PutOnBoard(block);
      UpdateAllGrid();
      CheckWinGame(block);
      selectedBlock = nullptr;
      return;
    }
    // The counter is both the number of steps done and the index of the next one. With two hints,
    // the first success shows hints[1] and the second makes it 2, which ends the demonstration.
    ++countHint;
    Level* level = RunningLevel();
    const auto& hints = level ? level->hintContainer.hints : std::vector<HintInfor>{};
    if (countHint < static_cast<int>(hints.size())) {
      ShowHintGame(hints[countHint].blockIndex, countHint);
    } else {
      FinishHintGame();
    }
  }
  block->SetPosition(glm::vec3(static_cast<float>(rx), static_cast<float>(ry), 0.0f));
  // The board must know the new place before the grid is rebuilt, because the grid is filled from
  // the board and not from the objects.
  SettleOnBoard(block, block->horizontal ? rx : ry);
  UpdateAllGrid();
  CheckWinGame(block);
  // Selection ends last: the steps above need the block, and a new touch can pick a block only
  // while this is null.
  selectedBlock = nullptr;
}

BlockObj* PlayingManager::OwnerOf(eng::GameObject* box) {
  if (!box || !box->parent() || !box->parent()->parent()) return nullptr;
  return box->parent()->parent()->GetComponent<BlockObj>();
}

bool PlayingManager::CheckWinGame(BlockObj* block) {
  // The block's own column: while it is dragged the board still has it where it was touched.
  const int k = BoardIndexOf(block);
  // The column comes from the object, so the win can be found in the middle of a drag, before the
  // board is told of the move.
  if (k < 0 || !board_.CheckWin(k, block->GetIntPositionX())) return false;
  isWinGame = true;
  block->WinGame();
  if (arrowImage) arrowImage->SetActive(false);
  // The blocks stay visible for one second after the win. During that time isWinGame makes the
  // input step return early.
  Timer::Schedule(this, 1.0f, [this] { WinGame(); });
  selectedBlock = nullptr;
  return true;
}

void PlayingManager::WinGame() {
  for (BlockObj* b : blockObjsInGame) {
    b->VisibleBoxs(false);
    b->gameObject()->SetActive(false);
  }
  VisibleButton(false);
  if (auto* gm = RedevudIziGameManager::instance.get()) gm->WinGame();
}

// ---------------------------------------------------------------- input

glm::vec2 PlayingManager::ToBoard(glm::vec2 canvasPos) const {
  auto* rt = blockContainer ? blockContainer->GetComponent<eng::RectTransform>() : nullptr;
  if (!rt) return canvasPos;
  eng::Rect r = rt->WorldRect();
  glm::vec2 size = r.size();
  if (size.x <= 0.0f || size.y <= 0.0f) return canvasPos;
  // The board is 6 cells wide. For a rectangle starting at 100 and 600 wide, canvas x = 350 gives
  // (350 - 100) / 100 = 2.5, the middle of column 2.
  return (canvasPos - r.min) / (size / 6.0f);
}

glm::vec2 PlayingManager::ToCanvas(glm::vec2 boardPos) const {
  auto* rt = blockContainer ? blockContainer->GetComponent<eng::RectTransform>() : nullptr;
  if (!rt) return boardPos;
  eng::Rect r = rt->WorldRect();
  return r.min + boardPos * (r.size() / 6.0f);
}

void PlayingManager::PointerDown(BlockObj* block, glm::vec2 canvasPos) {
  pending_.down = true;
  pending_.downBlock = block;
  pending_.downPos = canvasPos;
  pointer_ = canvasPos;
}

void PlayingManager::PointerMove(glm::vec2 canvasPos) {
  pointer_ = canvasPos;
}

void PlayingManager::PointerUp(glm::vec2 canvasPos) {
  // Down and up have separate flags, so a tap that starts and ends between two updates keeps both.
  pending_.up = true;
  pending_.upPos = canvasPos;
  pointer_ = canvasPos;
}

void PlayingManager::Update() {
  SelectedAndDragBlock();
}

void PlayingManager::SelectedAndDragBlock() {
  Pending ev = pending_;
  // The events are cleared before the checks below, so a touch made during a pause or before the
  // start is dropped and not replayed later.
  pending_ = Pending{};
  if (!isMoveBeginGame || isPause || isWinGame) return;
  int touches = 0;
  for (auto& [id, down] : eng::Engine::Current()->input().pointerDown)
    if (down) ++touches;
  if (touches > 1) return;

  if (ev.down && !triggerAutoMoveBlock) {
    glm::vec2 p = ToBoard(ev.downPos);
    FirstSelectPoint = p;
    startDrag = eng::Time::time();
    startInput = glm::vec3(p, 0.0f);
    if (selectedBlock) return;
    // The hit must be a cell box tagged "Block"; the block is the box's parent's parent.
    eng::Graphic* hit = eng::UI::Raycast(ev.downPos);
    BlockObj* block =
        hit && hit->gameObject()->tag == "Block" ? OwnerOf(hit->gameObject()) : nullptr;
    const int k = BoardIndexOf(block);
    if (k >= 0) {
      selectedBlock = block;
      blockDrag = true;
      // All three points start at the block's place, so a touch without any drag is later seen as
      // no move.
      originPositionBlock = FirstBlockPoint = selectedPositionBlock = block->position();
      // The range is read once per touch. The board does not follow the drag, so the limits stay
      // those of the touched position.
      const puzzle::MoveRange range = board_.Range(k);
      blockMovePointMax = range.max;
      blockMovePointMin = range.min;
    }
  }
  if (blockDrag && selectedBlock && !triggerAutoMoveBlock) Drag(ToBoard(pointer_));
  // Drag may have found the win and cleared selectedBlock, so it is tested again here. PointerUp
  // also updates pointer_, so the block has already followed the finger to the release point.
  if (ev.up && !triggerAutoMoveBlock && selectedBlock) Release(ToBoard(ev.upPos));
  // The first flag means a settle is due, the second that a glide is still running. A plain
  // release sets only the first and settles at once; a flick sets both and waits for the glide's
  // callback.
  if (triggerAutoMoveBlock && !autoMoveBlock) {
    NewPositionSelectedBlock();
    triggerAutoMoveBlock = false;
  }
}

void PlayingManager::Drag(glm::vec2 p) {
  BlockObj* b = selectedBlock;
  glm::vec3 pos = b->position();
  // The block moves by the finger's travel, not to the finger, so it does not jump when grabbed
  // off its corner. Touched at 1.6 while standing at 1, it is at 2.5 when the finger reaches 3.1.
  float along = b->horizontal ? FirstBlockPoint.x + (p.x - FirstSelectPoint.x)
                              : FirstBlockPoint.y + (p.y - FirstSelectPoint.y);
  // Stopping at the range keeps the block from passing its neighbours: with a range of 0 to 2, the
  // 2.5 above becomes 2.
  if (along < blockMovePointMin) {
    along = static_cast<float>(blockMovePointMin);
  } else if (along > blockMovePointMax) {
    along = static_cast<float>(blockMovePointMax);
  }
  if (b->horizontal) {
    pos.x = along;
  } else {
    pos.y = along;
  }
  b->SetPosition(pos);
  selectedPositionBlock = pos;
  CheckWinGame(b);
}

void PlayingManager::Release(glm::vec2 p) {
  BlockObj* b = selectedBlock;
  float held = eng::Time::time() - startDrag;
  // A touch held from 0.1 to 0.25 seconds is a flick. Shorter and longer ones settle where they
  // are, as do all releases during a hint.
  if (held >= 0.1f && held <= 0.25f && !isHint) {
    autoMoveBlock = true;
    triggerAutoMoveBlock = true;
    float d = glm::distance(glm::vec2(startInput), p);
    glm::vec3 pos = b->position();
    float cur = b->horizontal ? pos.x : pos.y;
    float start = b->horizontal ? FirstBlockPoint.x : FirstBlockPoint.y;
    // The finger's travel is added to a place that already includes the drag. A block pulled
    // straight from 1 to 2 has d = 1 and aims for 3; pulled from 3 to 2, it aims for 1.
    int target = puzzle::RoundHalfEven(cur >= start ? cur + d : cur - d);
    if (target < blockMovePointMin) target = blockMovePointMin;
    if (target > blockMovePointMax) target = blockMovePointMax;
    if (b->horizontal) {
      pos.x = static_cast<float>(target);
    } else {
      pos.y = static_cast<float>(target);
    }
    // The settle step reads this value and not the object's position, so it must already hold the
    // glide's target.
    selectedPositionBlock = pos;
    // The callback only clears the flag; the settling itself happens in a later input step.
    b->GlideTo(pos, kFlickGlide, [this] { autoMoveBlock = false; });
    return;
  }
  autoMoveBlock = false;
  triggerAutoMoveBlock = true;
}
