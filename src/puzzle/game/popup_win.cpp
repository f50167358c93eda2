/*
 * Fills the win popup from the Data passed to Show, starts the star reveal, then asks for an ad
 * and logs the completed level. The stars appear in a routine, so OnShowing returns before the
 * first one is visible. The stage comes from the game manager, so CurrentLevel must still be the
 * level just won.
 */
#include "puzzle/game/popup_win.h"

#include <string>

#include "engine/game_object.h"
#include "engine/ui.h"
#include "puzzle/game/playing_manager.h"
#include "puzzle/game/puzzle_services.h"
#include "puzzle/game/redevud_izi_game_manager.h"

void PopupWin::OnShowing(const std::any& data) {
  Data d;
  // The pointer form gives null for another type or no data, and the texts then show 0.
  if (const Data* given = std::any_cast<Data>(&data)) d = *given;
  for (eng::GameObject* s : stars) {
    s->SetActive(false);
    s->transform.localScale = glm::vec3(0.0f, 0.0f, 1.0f);
  }
  if (moveText) moveText->text = std::to_string(d.moves);
  if (bestMoveText) bestMoveText->text = std::to_string(d.bestMoves);
  StartRoutine(ShowStar(d.stars));

  auto* gm = RedevudIziGameManager::instance.get();
  int stage = gm && gm->CurrentLevel ? gm->CurrentLevel->levelStage : 0;
  if (PlayingManager* pm = PlayingManager::instance) {
    // With DepthLevel 5, stage 5 gets the banner and stage 6 the interstitial.
    if (puzzle::services::DepthLevel() < stage) {
      pm->ShowInterstitial();
    } else {
      pm->ShowRectBanner();
    }
  }
  puzzle::services::LogEvent("TJM_" + RedevudIziGameManager::GAME_MODE + "_L_" +
                             std::to_string(stage) + "_Completed");
}

eng::Routine PopupWin::ShowStar(int count) {
  for (int i = 0; i < count && i < static_cast<int>(stars.size()); ++i) {
    // Three stars pop at about 0.35, 0.70 and 1.05 seconds.
    co_await eng::WaitForSeconds(kStarInterval);
    eng::GameObject* star = stars[i];
    star->SetActive(true);
    auto* rt = star->GetComponent<eng::RectTransform>();
    for (auto* a :
         {UIAnimation::ScaleX(rt, 0.0f, 1.0f, 0.3f), UIAnimation::ScaleY(rt, 0.0f, 1.0f, 0.3f)}) {
      a->style = UIAnimation::Style::Custom;
      a->animationCurve = AnimationCurve::Overshoot();
      a->startOnFirstFrame = true;
      a->Play();
    }
  }
}
