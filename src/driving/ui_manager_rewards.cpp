// The HUD's side of the reward-car and god-mode offers: their buttons hand over to the gameplay
// controller, the not-available notice closes, and the god-mode offer is declined.

#include "driving/game_manager.h"
#include "driving/ui_manager.h"
#include "engine/game_object.h"
#include "services/fb_analytics.h"

namespace driving {

void UIManager::UnlockCar_btnFun_InUIManager() {
  if (auto* gm = GameManager::Instance.get()) gm->UnlockCar_BtnFun();
}

void UIManager::UnlockCarPanel_Close_InUIManager() {
  if (auto* gm = GameManager::Instance.get()) gm->UnlockCarPanel_Close();
}

void UIManager::UnlockCarPanel_Close_RwdVideoNotAvailable() {
  if (auto* gm = GameManager::Instance.get())
    if (eng::GameObject* p = gm->RewardedVideoNotAvailable_Panel.get()) p->SetActive(false);
  if (eng::GameObject* v = VehicleParentObject.get()) v->SetActive(true);
}

void UIManager::UnlockGdgtPanelOff() {
  activatingPanels(0);
  if (auto* gm = GameManager::Instance.get(); gm && gm->isCraneLevel)
    if (eng::GameObject* m = MinimapCanvas.get()) m->SetActive(true);
  GameManager::UnlimitedPower = false;
  if (auto* fb = FbAnalytics::Instance.get()) fb->LogEvent("GM_Panel_Close");
}

}  // namespace driving
