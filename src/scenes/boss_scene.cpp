/*
 * Fills in the boss and revive parts of an existing HUD. Both widget builders load a layout by
 * name, check with Require that the widgets they rely on are there, and only then build and wire
 * it; on failure they show an error panel and stop. BuildBossHud has to run before
 * SetBossPanelFill, which reaches the bar through the BossPanel stored on the UIManager.
 * MakeBossManager touches no widgets: it copies level records and scene references into a new
 * manager.
 */
#include "scenes/boss_scene.h"

#include <string>

#include "driving/boss_mode_manager.h"
#include "driving/revive_rewarded.h"
#include "driving/ui_manager.h"
#include "engine/game_object.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "platform/follow_camera.h"

namespace scenes {

void BuildReviveOffer(eng::GameObject* hudCanvas, driving::UIManager* hud) {
  eng::GameObject* panel = eng::FindWidget(hudCanvas, "Panel_10");
  // A HUD without Panel_10 gets no offer, and no error panel either.
  if (!panel) return;
  std::string error;
  auto layout = eng::LoadUiLayout("revive", &error);
  // Require runs only on a loaded layout; otherwise error still holds the load failure, so the
  // panel below shows whichever step failed.
  if (layout) error = layout->Require({"ShowRewarded", "Cancel", "NoRewardedPanel", "okbtn"});
  if (!layout || !error.empty()) {
    eng::BuildLayoutErrorPanel(panel, error);
    return;
  }
  eng::GameObject* root = layout->Build(panel);
  auto* revive = panel->AddComponent<driving::ReviveRewarded>();
  revive->RewardedPanel = panel;
  revive->NoRewardedPanel = eng::FindWidget(root, "NoRewardedPanel");
  (void)hud;
  // The handlers look the component up through this Ref at each press, so a press that finds it
  // gone does nothing.
  eng::Ref<driving::ReviveRewarded> ref(revive);
  eng::OpBinder(layout->file())
      .Bind("ShowRewarded",
            [ref] {
              if (auto* r = ref.get()) r->ShowRewarded();
            })
      .Bind("Cancel",
            [ref] {
              if (auto* r = ref.get()) r->Cancel();
            })
      .Bind("okbtn",
            [ref] {
              if (auto* r = ref.get()) r->okbtn();
            })
      .Apply(root);
}

void BuildBossHud(eng::GameObject* hudCanvas, driving::UIManager* hud) {
  std::string error;
  auto layout = eng::LoadUiLayout("boss_hud", &error);
  if (layout)
    error = layout->Require({"BossPanel", "BossTopArea", "BossLevelText", "FillImage", "BossStar_0",
                             "BossStar_1", "BossStar_2", "BossStar_3", "BossStar_4", "BossStar_5"});
  if (!layout || !error.empty()) {
    eng::BuildLayoutErrorPanel(hudCanvas, error);
    return;
  }
  eng::GameObject* root = layout->Build(hudCanvas);
  eng::GameObject* top = eng::FindWidget(root, "BossTopArea");
  // The top line belongs to the driving panel: it goes with it when another panel shows.
  if (eng::GameObject* driving = eng::FindWidget(hudCanvas, "Panel_0"))
    top->SetParent(driving, false);
  hud->BossTopArea = top;
  // Searched from top, not root, because top may have just moved out of root and under Panel_0.
  hud->BossLevelText = eng::FindWidget<eng::Text>(top, "BossLevelText");
  eng::GameObject* panel = eng::FindWidget(root, "BossPanel");
  hud->BossPanel = panel;
  auto* anim = panel->AddComponent<driving::BossPanelAnim>();
  anim->FillImage = eng::FindWidget<eng::Image>(panel, "FillImage");
  // Stars follow the numbers in the names: Stars[0] is BossStar_0 and Stars[5] is BossStar_5.
  for (int i = 0; i < 6; ++i)
    anim->Stars.emplace_back(eng::FindWidget(panel, "BossStar_" + std::to_string(i)));
}

void MakeBossManager(const driving::ModeLevels& mode, const driving::GameManager& records,
                     eng::GameObject* managerObject, platform::FollowCamera* cam,
                     eng::Camera* carCamera) {
  auto* bm = managerObject->AddComponent<driving::BossModeManager>();
  bm->bossuseCheckpoints = mode.useCheckpoints;
  bm->VehicleCamera = cam;
  bm->FollowCamera = cam ? cam->gameObject() : nullptr;
  bm->carCamera = carCamera;
  bm->parkingObjectForRef = records.parkingObjectForRef;
  bm->TrafficSpawner_City = records.TrafficSpawner_City;
  // Levels and tasks are appended in record order, so level 2 of the records is also level 2 of
  // the manager. A level without tasks still gets an entry, which keeps the later indices aligned.
  for (const driving::LevelDetailsObjects& l : records.levelDetails) {
    driving::BMLevelDetails d;
    d.timer = l.timer;
    d.totalTask = l.totalTask;
    d.refused = l.refused;
    for (const driving::GMTaskObjects& t : l.tasks) {
      driving::BMTask b;
      b.vehicleType = t.vehicleType;
      b.isVehicle = t.isVehicle;
      b.vehicle = t.vehicle;
      b.ReSpawnPos = t.ReSpawnPos;
      b.vehiclePos = t.vehiclePos;
      b.checkPointContainer = t.checkPointContainer;
      b.isParking = t.isParking;
      b.ParkingObject = t.ParkingObject;
      b.objective = t.objective;
      d.tasks.push_back(std::move(b));
    }
    bm->BMlevelDetails.push_back(std::move(d));
  }
}

// Does nothing without a HUD, a stored boss panel or its BossPanelAnim.
void SetBossPanelFill(driving::UIManager* hud, float fillDuration) {
  if (!hud || !hud->BossPanel.get()) return;
  if (auto* anim = hud->BossPanel->GetComponent<driving::BossPanelAnim>())
    anim->fillDuration = fillDuration;
}

}  // namespace scenes
