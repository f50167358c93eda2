/*
 * Shows one pack in the list and reacts to a tap on it. Setup compares the player's stars with the
 * pack's requirement and keeps both the result and a pointer to the pack. OnEventClicked relies on
 * these two, so it does nothing before the first Setup. A tap then leads either to the lock popup
 * or to the level screen.
 */
#include "puzzle/game/pack_list_item.h"

#include <string>

#include "engine/game_object.h"
#include "engine/ui.h"
#include "puzzle/game/popup_manager.h"
#include "puzzle/game/popups.h"
#include "puzzle/game/puzzle_services.h"
#include "puzzle/game/screen_manager.h"

void PackListItem::Initialize(GameModeInfor& /*pack*/) {
  if (locked && !rectLocked) rectLocked = locked->GetComponent<eng::RectTransform>();
}

void PackListItem::Setup(GameModeInfor& pack, bool /*expanded*/) {
  if (locked) locked->transform.localScale = glm::vec3(1.0f);
  gameObject()->name = "Pack_" + std::to_string(pack.idGameMode);
  if (banner && !pack.bannerGameMode.empty()) banner->sprite = pack.bannerGameMode;
  if (gameModeText) gameModeText->text = pack.nameGameMode;
  auto* gm = RedevudIziGameManager::instance.get();
  // Reaching the requirement exactly is enough, so 30 stars open a pack that asks for 30. Without
  // a manager the pack counts as locked.
  unlock = gm && gm->totalStarEarnAllMode >= pack.starRequest;
  if (locked) locked->SetActive(!unlock);
  if (showLevel) showLevel->SetActive(unlock);
  if (levelText)
    levelText->text = std::to_string(pack.currentLevel) + "/" + std::to_string(pack.LevelCount());
  if (starRequestText) starRequestText->text = std::to_string(pack.starRequest);
  // This is a pointer, not a copy, so the pack must stay in place for as long as the entry can be
  // tapped.
  dataObject = &pack;
}

void PackListItem::OnEventClicked() {
  auto* gm = RedevudIziGameManager::instance.get();
  if (!gm || !dataObject) return;
  PopupManager* pm = PopupManager::Instance();
  if (!unlock) {
    if (pm && pm->PopupLock)
      if (auto* lock = pm->PopupLock->GetComponent<PopupLock>())
        lock->ShowStarHaveText(gm->TotalStarEarnAllMode());
    if (pm) pm->Show("lock");
    return;
  }
  if (puzzle::services::IntAdsOffDuringTest() == 1 && puzzle::services::IsInterstitialAvailable())
    puzzle::services::ShowInterstitial();
  // The pack is selected before the level screen opens, because that screen lists the chosen pack.
  RedevudIziGameManager::GAME_MODE = dataObject->nameGameMode;
  gm->SelectedGameMode(dataObject->idGameMode);
  if (ScreenManager* sm = ScreenManager::Instance()) sm->Show("levels");
  puzzle::services::LogEvent("TJM_" + RedevudIziGameManager::GAME_MODE + "_M_Clicked");
}
