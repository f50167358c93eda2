#pragma once
// The gameplay scene's boss and revive parts: the revive offer inside HUD panel 10
// (content/ui/revive.json), the boss HUD (content/ui/boss_hud.json: the boss panel and the boss
// level's top line), and the boss manager of the BossMode root, made from the records the mode
// builder gathered for it.

#include "driving/game_manager.h"
#include "driving/model/level_file.h"

namespace eng {
class GameObject;
class Camera;
}  // namespace eng
namespace platform {
class FollowCamera;
}
namespace driving {
class UIManager;
}

namespace scenes {

// Builds the offer's widgets under the HUD's Panel_10 and its ReviveRewarded; a refused layout
// shows its red panel there (the log names the file).
void BuildReviveOffer(eng::GameObject* hudCanvas, driving::UIManager* hud);

// Builds the boss panel over the HUD and the boss top line on the driving panel (Panel_0).
void BuildBossHud(eng::GameObject* hudCanvas, driving::UIManager* hud);

// The BossMode root's manager on `managerObject` (whose children are the boss level groups),
// with the level records and the scene references `records` holds.
void MakeBossManager(const driving::ModeLevels& mode, const driving::GameManager& records,
                     eng::GameObject* managerObject, platform::FollowCamera* cam,
                     eng::Camera* carCamera);

// The boss panel's bar fills over the BossMode root's fillDuration.
void SetBossPanelFill(driving::UIManager* hud, float fillDuration);

}  // namespace scenes
