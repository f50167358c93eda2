/*
 * Runs a chain of trigger volumes: enabling the container starts a run over its child count, and a
 * delayed call shows the first point. A player contact goes from the trigger to its parent's
 * manager, which takes the sibling index and at once shows the next child or opens the bay. The
 * run counts children only on enable, so adding or reordering them midway breaks the match.
 */
#include "driving/check_point_manager.h"

#include "driving/boss_link.h"
#include "driving/game_manager.h"
#include "driving/parking.h"
#include "engine/game_object.h"
#include "engine/physics.h"
#include "services/fb_analytics.h"
#include "services/sound_manager.h"

namespace driving {

void CheckPointManager::OnEnable() {
  run_.Start(static_cast<int>(gameObject()->childCount()));
  InvokeRealtime("setCurrentCheckPoint", kFirstPointDelay, [this] { setCurrentCheckPoint(); });
}

void CheckPointManager::setCurrentCheckPoint() {
  const CheckPointRun::Step step = run_.Current();
  const bool boss = BossLevel();
  const BossLink& link = BossLink::Get();
  if (step.event > 0) {
    GameManager* gm = GameManager::Instance.get();
    const int bossLevel = link.currentBossLevel ? link.currentBossLevel() : 0;
    // Without a game manager the name is built from an empty mode and level 0; an empty name sends
    // nothing.
    const std::string name = CheckPointEventName(boss, gm ? gm->modeName() : std::string_view{},
                                                 gm ? gm->currentLevel : 0, bossLevel, step.event);
    if (auto* fb = FbAnalytics::Instance.get(); fb && !name.empty()) fb->LogEvent(name);
  }
  if (step.openBay) {
    // Stays null when a boss level's hook is unset or no game manager exists, and then nothing
    // opens.
    eng::GameObject* bay = nullptr;
    if (boss) {
      if (link.currentParking) bay = link.currentParking();
    } else if (auto* gm = GameManager::Instance.get()) {
      bay = gm->currentParking.get();
    }
    if (!bay) return;
    bay->SetActive(true);
    if (auto* p = bay->GetComponent<Parking>()) p->SetEnabled(true);
    return;
  }
  if (eng::GameObject* next = gameObject()->child(static_cast<size_t>(step.show)))
    next->SetActive(true);
}

bool CheckPointManager::TakeCheckPoint(int index) {
  if (!run_.Take(index)) return false;
  setCurrentCheckPoint();
  return true;
}

eng::GameObject* CheckPointManager::nextPoint() const {
  if (run_.done()) return nullptr;
  return gameObject()->child(static_cast<size_t>(run_.currentCheckPoint));
}

void CheckPoints::OnTriggerEnter(eng::Collider* other) {
  if (!other || !other->gameObject() || other->gameObject()->tag != "Player") return;
  eng::GameObject* holder = gameObject()->parent();
  CheckPointManager* mgr = holder ? holder->GetComponent<CheckPointManager>() : nullptr;
  if (!mgr || !mgr->isActiveAndEnabled()) return;
  if (!mgr->TakeCheckPoint(gameObject()->GetSiblingIndex())) return;
  // The next point or bay is already shown here; a refused take returned above, leaving this point
  // active and silent.
  gameObject()->SetActive(false);
  if (auto* sm = SoundManager::instance.get()) sm->soundEffectPlay(sm->checkPoint);
}

}  // namespace driving
