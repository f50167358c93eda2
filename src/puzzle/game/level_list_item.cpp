/*
 * Fills one level entry, draws a small picture of its starting board and opens the level on a tap.
 * Setup loads the level's data, sets the state from the stored progress and schedules the picture,
 * which BuildMiniature assembles from reused block views. A tap on an open entry starts the level
 * at once, while a locked one goes through a rewarded video and then PlayLevel. Both ways set
 * CurrentLevel before PlayGame, and islocked records which way was taken.
 */
#include "puzzle/game/level_list_item.h"

#include <string>

#include "engine/fresh_run.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "puzzle/game/level_prefs.h"
#include "puzzle/game/playing_manager.h"
#include "puzzle/game/puzzle_services.h"
#include "puzzle/game/redevud_izi_game_manager.h"
#include "puzzle/game/screen_manager.h"
#include "puzzle/game/timer.h"

bool LevelListItem::islocked = false;
static eng::FreshRun reset_([] { LevelListItem::islocked = false; });

namespace {
const glm::vec4 kStarLit{1.0f, 0.8f, 0.15f, 1.0f};
const glm::vec4 kStarDark{0.3f, 0.3f, 0.35f, 1.0f};
}  // namespace

int LevelListItem::GetBlockType(bool isPortrait, int width, bool special) {
  return PlayingManager::GetBlockType(isPortrait, width, special);
}

BlockLevelShow* LevelListItem::GetBlockObj(bool isPortrait, int width, bool special) {
  const int kind = GetBlockType(isPortrait, width, special);
  // Kind 4 has a single view, made on first use and handed out again each time, because a board
  // shows one main block.
  if (kind == 4) {
    if (!blockSpecial && blocksPrefab) blockSpecial = blocksPrefab(4, blockContainer);
    return blockSpecial;
  }
  auto* pool = kind == 0   ? &blockObjsWidth2
               : kind == 1 ? &blockObjsWidth3
               : kind == 2 ? &blockObjsHeight2
                           : &blockObjsHeight3;
  // An inactive view counts as free. The caller must activate the one it gets before asking again,
  // or the same view would be handed out twice. HideMiniature returns views to their pools just by
  // deactivating them.
  for (BlockLevelShow* b : *pool)
    if (!b->gameObject()->activeSelf()) return b;
  if (!blocksPrefab) return nullptr;
  BlockLevelShow* b = blocksPrefab(kind, blockContainer);
  if (b) pool->push_back(b);
  return b;
}

void LevelListItem::HideMiniature() {
  for (BlockLevelShow* b : blockObjsInLevel) b->gameObject()->SetActive(false);
  blockObjsInLevel.clear();
}

void LevelListItem::Setup(Level* level) {
  HideMiniature();
  if (!level) return;
  gameObject()->name = "Level_" + std::to_string(level->levelStage);
  if (levelText) levelText->text = "Level " + std::to_string(level->levelShowStage);
  level->LoadHint();
  level->LoadBlock();
  dataObject = level;
  // SetUpLevel runs at once, but the picture is built later from dataObject, so that field must
  // already hold the new level.
  SetUpLevel(level);
  SetUpBoard();
}

void LevelListItem::SetUpLevel(Level* level) {
  auto* gm = RedevudIziGameManager::instance.get();
  // This is the stage the player has reached. With 5, stages 1 to 4 are completed, 5 is current
  // and 6 onward are locked. Without a manager only stage 1 is open.
  const int c = gm ? gm->GetLevelCompleteMode(level->gameMode) : 1;
  const int s = LevelPrefs::GetStar(*level);
  locked = level->levelStage > c;
  current = level->levelStage == c;
  completed = level->levelStage < c;
  if (lockedObj) lockedObj->SetActive(locked);
  if (fadeObj) fadeObj->SetActive(locked);
  if (starObj) starObj->SetActive(completed);
  if (completed)
    for (size_t i = 0; i < starsLight.size(); ++i)
      starsLight[i]->color = static_cast<int>(i) < s ? kStarLit : kStarDark;
  // A level whose texts are broken is shown, but cannot be opened.
  std::string why = gm ? gm->UnplayableReason(*level) : std::string();
  if (unplayableText) unplayableText->gameObject()->SetActive(!why.empty());
  if (button) button->interactable = why.empty();
}

void LevelListItem::SetUpBoard() {
  Timer::Schedule(this, 0.02f, [this] { BuildMiniature(); });
}

void LevelListItem::BuildMiniature() {
  // Two quick set-ups may both have scheduled a build: start from an empty board each time.
  HideMiniature();
  if (!dataObject) return;
  auto* gm = RedevudIziGameManager::instance.get();
  if (gm && !gm->IsPlayable(*dataObject)) return;
  auto& records = dataObject->levelData.blockInfors;
  // The last record is left out, so five records draw four blocks. Writing the bound as k + 1 also
  // copes with an empty list, where size() - 1 would wrap round to a huge number.
  for (size_t k = 0; k + 1 < records.size(); ++k) {
    BlockInfor& rec = records[k];
    // The first record is the main block, whatever its flag said. As rec is a reference, this and
    // the clamping below change the level's own data.
    if (k == 0) rec.blockMain = true;
    if (rec.y > 5) rec.y = 5;
    if (rec.x > 5) rec.x = 5;
    BlockLevelShow* b = GetBlockObj(rec.width >= rec.height, rec.GetMax(), rec.blockMain);
    if (!b) continue;
    blockObjsInLevel.push_back(b);
    b->gameObject()->SetActive(true);
    // Only the upper bound is clamped above, so negative coordinates must be caught before they
    // index the grid. Such a block stays visible but is not placed.
    if (rec.y < 0 || rec.x < 0) continue;
    eng::GameObject* anchor = gridContainers[rec.y].grids[rec.x];
    auto* at = anchor ? anchor->GetComponent<eng::RectTransform>() : nullptr;
    if (at && b->GetRect()) {
      // The miniature sits a little inside its cells.
      glm::vec2 cell = at->RectSize();
      // With cells of 50 units the inset is 4 units on each axis.
      b->GetRect()->anchoredPosition = at->anchoredPosition + cell * 0.08f;
    }
  }
}

void LevelListItem::OnEventClicked() {
  auto* gm = RedevudIziGameManager::instance.get();
  if (gm) gm->ScoreObjOnOff(false);
  if (locked) {
    RewardedYesBtn();
  } else if (gm && dataObject) {
    if (ScreenManager* sm = ScreenManager::Instance()) sm->Show("game");
    gm->CurrentLevel = dataObject;
    gm->PlayGame();
    islocked = false;
  }
  if (gm && gm->CurrentLevel)
    puzzle::services::LogEvent("TJM_" + RedevudIziGameManager::GAME_MODE + "_L_" +
                               std::to_string(gm->CurrentLevel->levelStage) + "_Started");
}

void LevelListItem::RewardedYesBtn() {
  // The reward comes a frame or more later; by then this entry may show another page.
  eng::Ref<LevelListItem> self(this);
  Level* level = dataObject;
  puzzle::services::ShowRewardedVideo(
      [self, level] {
        if (LevelListItem* item = self.get()) item->PlayLevel(level);
      },
      nullptr);
}

void LevelListItem::PlayLevel(Level* level) {
  auto* gm = RedevudIziGameManager::instance.get();
  // Called without a level, it plays the one the entry shows now.
  if (!level) level = dataObject;
  if (!gm || !level) return;
  islocked = true;
  if (ScreenManager* sm = ScreenManager::Instance()) sm->Show("game");
  gm->CurrentLevel = level;
  gm->PlayGame();
}
