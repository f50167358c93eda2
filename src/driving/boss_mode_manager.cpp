/*
 * Runs a boss level as a chain of tasks, from its opening panel to the completion or fail panel.
 * OnEnable picks the level and loads its time, Start shows its objects and begins the first task,
 * and NextTask, reached through the boss link, moves on until BosslevelTaskCheck finds the count
 * used up and ends the level. Delayed steps run through named Invoke calls, some of which rely on
 * the operations Awake registers. Completion and failure both check the clock's ended state, so
 * whichever comes first shuts out the other. The boss panel's fill and star animation stands apart
 * at the end.
 */
#include "driving/scene_calls.h"
#include "driving/boss_mode_manager.h"

#include <algorithm>
#include <string>

#include "driving/boss_link.h"
#include "driving/check_point_manager.h"
#include "driving/model/boss_rules.h"
#include "driving/model/task_flow.h"
#include "driving/parking.h"
#include "driving/player_collision.h"
#include "driving/ui_manager.h"
#include "engine/audio.h"
#include "engine/fresh_run.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/render.h"
#include "engine/time.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "platform/analytics_sdk.h"
#include "platform/follow_camera.h"
#include "platform/vehicle_kit.h"
#include "services/analytics_names.h"
#include "services/fb_analytics.h"
#include "services/sound_manager.h"
#include "services/veldrin_ads_helper_class.h"
#include "state/quillon_data_manager.h"
#include "state/selection.h"

namespace driving {

bool BossModeManager::bossLevelcomplete = false;
bool BossModeManager::BossAgainHitNo = false;

// The completion and failure flags outlive the scene (the HUD's next and restart read them
// across the reload), not the run.
static eng::FreshRun bossManagerReset_([] {
  BossModeManager::bossLevelcomplete = false;
  BossModeManager::BossAgainHitNo = false;
});

namespace {
using calls::LogEvent;
using calls::PlayEffect;
using calls::PlayMusic;
using calls::PoliceLightsOffIfCar;
using calls::SetActive;

// Moves a vehicle to a marker. A car goes through Respawn and takes only the marker's yaw, while
// anything else takes the full rotation. Nothing happens if either object is null.
void PlaceAt(eng::GameObject* v, eng::GameObject* at) {
  if (!v || !at) return;
  if (auto* car = v->GetComponent<platform::CarController>()) {
    car->Respawn(at->transform.position(), at->transform.eulerAngles().y);
  } else {
    v->transform.SetPosition(at->transform.position());
    v->transform.SetEulerAngles(at->transform.eulerAngles());
  }
}

}  // namespace

// Looks up the record by BosstempLevel, not currentBossLevel, so the two must be kept equal for
// callers to read the level being played. An index outside the list gives null.
BMLevelDetails* BossModeManager::bosslevel() {
  if (BosstempLevel < 0 || BosstempLevel >= static_cast<int>(BMlevelDetails.size())) return nullptr;
  return &BMlevelDetails[static_cast<size_t>(BosstempLevel)];
}

// Null when there is no level record or the task index is outside its list. That includes the
// index just past the last task, so callers must check the result.
BMTask* BossModeManager::currentTaskRecord() {
  BMLevelDetails* l = bosslevel();
  if (!l || currentBossTask < 0 || currentBossTask >= static_cast<int>(l->tasks.size()))
    return nullptr;
  return &l->tasks[static_cast<size_t>(currentBossTask)];
}

void BossModeManager::SendBossEvent(std::string_view suffix) const {
  // BossEventName gets the 0-based index here, while the started event in Start is given the
  // 1-based _level.
  LogEvent(BossEventName(currentBossLevel, suffix));
}

// ---------------------------------------------------------------- lifecycle

void BossModeManager::Awake() {
  // A manager that Register refuses destroys its object and keeps registered_ false. OnEnable,
  // Start and OnDestroy test that flag, so a duplicate never changes the level or clears the link.
  registered_ = Instance.Register(this);
  if (!registered_) {
    eng::GameObject::Destroy(gameObject());
    return;
  }
  // Invoke calls that pass only a name, such as CarSpawn, ByteLogEvent and LevelComplete, depend
  // on these entries; a renamed operation must be renamed at its Invoke too.
  Op("checkTimer", [this] { checkTimer(); });
  Op("LevelComplete", [this] { LevelComplete(); });
  Op("CarSpawn", [this] { CarSpawn(); });
  Op("ByteLogEvent", [this] { ByteLogEvent(); });
  // The contacts, the check points and the bays reach the boss level through the link.
  eng::Ref<BossModeManager> self(this);
  BossLink& link = BossLink::Get();
  // Each hook that needs the manager captures a Ref and looks it up when called, so a hook
  // outliving the manager does nothing or returns null or 0 instead of using a dead pointer.
  link.levelFail = [self] {
    if (auto* b = self.get()) b->levelFail();
  };
  link.currentParking = [self]() -> eng::GameObject* {
    auto* b = self.get();
    return b ? b->currentParking.get() : nullptr;
  };
  link.currentBossLevel = [self] {
    auto* b = self.get();
    return b ? b->currentBossLevel : 0;
  };
  link.BossAgainHitNo = [] { return BossModeManager::BossAgainHitNo; };
  link.nextTask = [self] {
    if (auto* b = self.get()) b->NextTask();
  };
  link.stopClockAndAudio = [self] {
    if (auto* b = self.get()) {
      b->disableVehicleAudioInBoss(false);
      b->StopTimer();
    }
  };
}

void BossModeManager::OnDestroy() {
  // A reloaded scene's manager may have taken the link already: only our own link goes.
  BossModeManager* now = Instance.get();
  if (registered_ && (!now || now == this)) BossLink::Get() = BossLink{};
}

void BossModeManager::OnEnable() {
  if (!registered_) return;
  eng::Time::SetTimeScale(1.0f);
  SetActive(miniMapBG.get(), false);
  // The level chosen in the selection and the authored one are combined here, before anything
  // reads a record, because the vehicle, respawn point and timer below all depend on the result.
  currentBossLevel = BossLevelFor(LevelSelection::levelNumber, currentBossLevel);
  // The record read from here on is the boss level being played (its vehicle, respawn point
  // and clock), not the one the manager was authored with.
  BosstempLevel = currentBossLevel;
  // _level is the 1-based number used in texts and events: index 2 is shown as "BOSS 3".
  _level = currentBossLevel + 1;
  UIManager* ui = UIManager::Instance.get();
  if (ui && ui->BossPanel.get()) {
    ui->BossPanel->SetActive(true);
    // The callback holds its own Ref to the panel, so it still copes if the panel is destroyed
    // before the delay ends.
    eng::Ref<eng::GameObject> panel = ui->BossPanel;
    Invoke("HideBossPanel", kBossPanelSeconds, [panel] {
      if (eng::GameObject* p = panel.get()) p->SetActive(false);
    });
  }
  SetActive(TrafficSpawner_City.get(), false);
  // The vehicle and respawn point are set already here, ahead of BosslevelTaskCheck, so a respawn
  // or an audio change that comes before the first task check has a target.
  if (BMTask* t = currentTaskRecord()) {
    currentVehicle = t->vehicle;
    CurrentRespawPos = t->ReSpawnPos;
  }
  if (BMLevelDetails* l = bosslevel()) {
    // This only loads the time; counting is started separately by StartTimer.
    clock.gameplayTimer = l->timer;
  } else {
    eng::Log::Warn("[BossModeManager] no boss level {} among the scene's {}", currentBossLevel,
                   BMlevelDetails.size());
  }
  if (auto* sm = SoundManager::instance.get()) sm->PlaySource();
}

void BossModeManager::Start() {
  if (!registered_) return;
  bossLevelcomplete = false;
  UIManager* ui = UIManager::Instance.get();
  if (ui) {
    SetActive(ui->RespawnBtn.get(), true);
    SetActive(ui->TopAreaFboss.get(), false);
    SetActive(ui->BossTopArea.get(), true);
    if (eng::Text* top = ui->BossLevelText.get()) top->text = "BOSS " + std::to_string(_level);
  }
  for (size_t i = 0; i < BMlevelDetails.size(); ++i) {
    platform::CarCameraConfig::hasArrow = false;
    // Children are matched to level records by position, so the manager's first children must
    // stand in the same order as BMlevelDetails. Just the child of the current level stays active.
    SetActive(gameObject()->child(i), static_cast<int>(i) == currentBossLevel);
    BosstempLevel = currentBossLevel;
  }
  if (ui && ui->ObjectiveText.get())
    if (BMTask* t = currentTaskRecord())
      ui->ObjectiveText->text = "Boss level " + std::to_string(_level) + "\n" + t->objective;
  // A refused level leaves before the started event, the first task, the music and the delayed
  // progression event, so it is not reported as begun.
  if (BMLevelDetails* l = bosslevel(); l && !l->refused.empty()) {
    ShowRefusedLevel();
    return;
  }
  LogEvent(AnalyticsNames::BossLevelStarted(_level));
  BosslevelTaskCheck();
  PlayMusic(&SoundManager::GamePlay);
  if (auto* car = platform::CarController::Current()) {
    if (auto* sm = SoundManager::instance.get()) sm->StopPoliceSiren();
    if (auto* cfg = car->cameraConfig()) cfg->PoliceLightsOff();
  }
  Invoke("ByteLogEvent", 2.0f);
}

// ---------------------------------------------------------------- tasks

void BossModeManager::BosslevelTaskCheck() {
  BMLevelDetails* l = bosslevel();
  if (!l) return;
  // The index is 0-based, so with totalTask 3 the tasks 0, 1 and 2 are played and reaching 3
  // completes the level. This test must come before the record lookup, which would give null for
  // index 3 and merely log a warning.
  if (currentBossTask >= l->totalTask) {
    levelComplete();
    return;
  }
  BMTask* t = currentTaskRecord();
  if (!t) {
    eng::Log::Warn("[BossModeManager] boss level {} has no task {}", _level, currentBossTask);
    return;
  }
  UIManager* ui = UIManager::Instance.get();
  if (t->isVehicle) {
    if (carCamera.get() && GamePlayRender.get()) {
      carCamera->SetEnabled(true);
      GamePlayRender->SetActive(true);
    }
    SetActive(parkingObjectForRef.get(), false);
    currentVehicle = t->vehicle;
    CurrentRespawPos = t->ReSpawnPos;
    eng::GameObject* v = t->vehicle.get();
    if (!v) {
      eng::Log::Warn("[BossModeManager] boss task {} is driven without a vehicle", currentBossTask);
    } else {
      // Once unparented, the vehicle no longer depends on the active state or movement of the
      // object it was authored under.
      v->SetParent(nullptr, true);
      vehicleController = v->GetComponent<platform::CarController>();
      if (eng::GameObject* c0 = v->child(0))
        if (auto* mc = c0->GetComponent<eng::MeshCollider>()) mc->SetEnabled(true);
      if (auto* car = vehicleController.get()) {
        car->SetInterpolation(eng::RigidbodyInterpolation::Interpolate);
        car->SetKinematic(false);
      }
      // CarSpawn reads the current task when it fires, not now. It places the vehicle, activates
      // it and makes a car the current one.
      Invoke("CarSpawn", 0.5f);
      if (bossuseCheckpoints) {
        eng::GameObject* c = t->checkPointContainer.get();
        // The manager is replaced for each driven task, and becomes null when the task has no
        // container, so the bay check below does not read the chain of an earlier vehicle.
        currentCheckPointManager = c ? c->GetComponent<CheckPointManager>() : nullptr;
        if (auto* run = currentCheckPointManager.get()) {
          c->SetActive(true);
          run->SetEnabled(true);
        }
      }
      // Every kind of vehicle is followed (a truck from a little further back), so that a boss
      // truck task is not driven from a camera left at the last car.
      if (auto* cam = VehicleCamera.get()) {
        if (auto* car = vehicleController.get()) {
          const glm::vec3 body = car->config.bodySize;
          // Both values grow with the body but never drop below the camera's defaults. A body 8 m
          // long and 3 m high asks for a distance of 8 * 0.5 + 3.5 = 7.5 and a height of 3 * 1.6 +
          // 1 = 5.8.
          cam->distance = std::max(platform::FollowCamera::kDefaultDistance, body.z * 0.5f + 3.5f);
          cam->height = std::max(platform::FollowCamera::kDefaultHeight, body.y * 1.6f + 1.0f);
        }
        cam->SetMode(platform::FollowCamera::Mode::Follow);
        cam->SetTarget(v);
      }
      if (t->vehicleType == 0 && ui) SetActive(ui->policeSirenButton.get(), true);
      if (ui) ui->enableControls(false);
      eng::Ref<platform::CarController> carRef = vehicleController;
      // At normal time scale this comes 0.1 s after CarSpawn, so the car is placed and active
      // before its engine starts. The Ref covers a car destroyed in the meantime.
      InvokeRealtime("StartEngine", 0.6f, [carRef] {
        if (auto* c = carRef.get()) {
          c->StartEngine();
          c->SetKinematic(false);
        }
      });
    }
  }
  // Without check points nothing else would reveal the bay, so it is shown as soon as the task
  // starts, even if the task is not a parking one.
  if (!bossuseCheckpoints) SetActive(t->ParkingObject.get(), true);
  if (t->isParking) {
    currentParking = t->ParkingObject;
    // A task without a chain, or with one already run, shows its bay now; otherwise the chain's
    // last point does.
    CheckPointManager* run = currentCheckPointManager.get();
    if (bossuseCheckpoints && (!t->checkPointContainer.get() ||
                               BayShownAtTaskStart(true, run ? run->totalCheckPoints() : 0,
                                                   run ? run->currentCheckPoint() : 0))) {
      if (eng::GameObject* bay = currentParking.get()) {
        bay->SetActive(true);
        if (auto* p = bay->GetComponent<Parking>()) p->SetEnabled(true);
      }
    }
  }
  PlayEffect(&SoundManager::inAppSuccess);
}

void BossModeManager::NextTask() {
  // Once the level has ended, a late bay or check point can no longer advance the task. Otherwise
  // the step from the last task, say 1 to 2 with totalTask 2, leads straight into levelComplete.
  if (clock.ended()) return;
  currentBossTask += 1;
  BosslevelTaskCheck();
}

void BossModeManager::CarSpawn() {
  BMTask* t = currentTaskRecord();
  if (!t || !t->vehicle.get()) return;
  eng::GameObject* v = t->vehicle.get();
  // The vehicle is moved before it is activated, so it does not appear first at its old position.
  PlaceAt(v, t->vehiclePos.get());
  v->SetActive(true);
  if (auto* car = v->GetComponent<platform::CarController>())
    platform::CarController::SetCurrent(car);
}

// ---------------------------------------------------------------- the clock

void BossModeManager::StartTimer() {
  calls::StartClock(*this, clock);
}

void BossModeManager::StopTimer() {
  calls::StopClock(*this, clock);
}

void BossModeManager::checkTimer() {
  if (calls::TickClock(*this, clock)) disableVehicleAudioInBoss(false);
}

// ---------------------------------------------------------------- level end

void BossModeManager::levelComplete() {
  // First stage of the ending, not to be confused with LevelComplete, which differs only in its
  // capital. The order is this method, CompletionInterstitial, LevelComplete, then
  // CompletionRoutine, each after its own delay.
  if (clock.ended()) return;
  disableVehicleAudioInBoss(false);
  calls::StopClock(*this, clock, /*end=*/true);
  PlayMusic(&SoundManager::levelComplete);
  if (auto* sm = SoundManager::instance.get()) sm->IncreaseMusicVolume();
  SetActive(miniMapBG.get(), false);
  PlayCelebration();
  if (auto* ui = UIManager::Instance.get()) ui->disablePanels(0);
  PoliceLightsOffIfCar();
  Invoke("CompletionInterstitial", kBossCompletionWait, [this] {
    const ServerGameData& r = QuillonDataManager::Data();
    const BossCompletionAd ad =
        BossCompletionInterstitial(r.IntAdsOffDuringTest, r.LvlComplete_Int, r.TimeOfIntAdLoading,
                                   VeldrinAdsHelperClass::IsInterstitialAvailable());
    // Both branches end in LevelComplete, at once without an ad or after ad.delay with one, so the
    // completion panel comes up either way.
    if (!ad.show) {
      LevelComplete();
      return;
    }
    VeldrinAdsHelperClass::ShowInterstitial();
    Invoke("LevelComplete", ad.delay);
  });
  SendBossEvent("_Completed");
  platform::ProgressionSdk::NewProgressionEvent(platform::ProgressionStatus::Completed, _modeName,
                                                std::to_string(_level));
}

void BossModeManager::LevelComplete() {
  Invoke("BossCompletionRoutine", kBossCompletionPanelWait, [this] { CompletionRoutine(); });
}

void BossModeManager::CompletionRoutine() {
  StopParticles();
  bossLevelcomplete = true;
  // Progress is stored only when the computed value differs from the saved one, so replaying a
  // level that changes nothing writes no preference.
  const int stored = eng::PlayerPrefs::GetInt("CurrentbossLvlPrefs");
  const int raised =
      RaisedBossProgress(stored, currentBossLevel, static_cast<int>(BMlevelDetails.size()));
  if (raised != stored) eng::PlayerPrefs::SetInt("CurrentbossLvlPrefs", raised);
  if (auto* ui = UIManager::Instance.get()) {
    ui->activatingPanels(BossCompletionPanel(currentBossLevel));
    ui->ShowRectBanners();
  }
}

void BossModeManager::levelFail() {
  // A boss level fails once: a contact after a declined revive, or a second decline, adds
  // nothing (and a completed level cannot fail).
  if (clock.ended()) return;
  calls::StopClock(*this, clock, /*end=*/true);
  if (auto* ui = UIManager::Instance.get()) {
    ui->ShowRectBanners();
    ui->activatingPanels(3);
  }
  // Being static, this flag survives a scene reload, and Start clears only bossLevelcomplete, not
  // this one.
  BossAgainHitNo = true;
  if (eng::GameObject* v = currentVehicle.get())
    if (auto* pc = v->GetComponent<PlayerCollision>()) pc->SetEnabled(false);
  disableVehicleAudioInBoss(false);
  PlayEffect(&SoundManager::levelFail);
  SendBossEvent("_Failed");
}

// A refused boss level plays as a refused driving level does: no task, no clock, the error
// panel over the fail panel, whose home and restart buttons work.
void BossModeManager::ShowRefusedLevel() {
  BMLevelDetails* l = bosslevel();
  if (!l) return;
  // Ending the clock first also blocks levelFail, levelComplete and NextTask, as each of them
  // returns once the clock has ended.
  calls::StopClock(*this, clock, /*end=*/true);
  // The boss level's opening panel would stand over the error and the fail panel's buttons.
  CancelInvoke("HideBossPanel");
  if (UIManager* ui = UIManager::Instance.get()) SetActive(ui->BossPanel.get(), false);
  calls::ShowRefusedLevel("Boss level " + std::to_string(_level) + " was refused (group " +
                              std::to_string(BosstempLevel) + ")",
                          l->refused);
  if (eng::GameObject* v = currentVehicle.get())
    if (auto* pc = v->GetComponent<PlayerCollision>()) pc->SetEnabled(false);
  disableVehicleAudioInBoss(false);
}

// ---------------------------------------------------------------- other operations

void BossModeManager::CarRespawn() {
  eng::GameObject* v = currentVehicle.get();
  if (!v) return;
  if (eng::GameObject* at = CurrentRespawPos.get()) {
    PlaceAt(v, at);
    return;
  }
  // No respawn point: a little to the side, as a driving level does.
  const glm::vec3 p = v->transform.position() + glm::vec3(-0.7f, 0.0f, 0.7f);
  if (auto* car = v->GetComponent<platform::CarController>())
    car->Respawn(p, v->transform.eulerAngles().y);
  else
    v->transform.SetPosition(p);
}

void BossModeManager::currentVehicleIsFalse() {
  eng::GameObject::Destroy(currentVehicle.get());
  if (eng::GameObject* cam = FollowCamera.get()) cam->transform.SetPosition({0, 0, 0});
}

void BossModeManager::disableVehicleAudioInBoss(bool on) {
  calls::SetVehicleAudio(currentVehicle.get(), on);
}

void BossModeManager::ByteLogEvent() {
  platform::ProgressionSdk::NewProgressionEvent(platform::ProgressionStatus::Started, _modeName,
                                                std::to_string(_level));
  eng::Log::Info("Byte{}{}Started", _modeName, _level);
}

// ---------------------------------------------------------------- the boss panel

void BossPanelAnim::OnEnable() {
  // The animation plays once per component; switching the panel off and on again does not restart
  // it.
  if (shown_) return;
  shown_ = true;
  if (eng::Image* fill = FillImage.get()) {
    fill->fillAmount = 0.0f;
    eng::Tween::Fill(fill, 1.0f, fillDuration);
  }
  StarAnimation();
}

void BossPanelAnim::StarAnimation() {
  // Stars holds pairs, the unlit object at an even index and the lit one right after it. light(3)
  // shows entry 3 and hides entry 2. A list too short for a pair skips that star, and lit must be
  // at least 1 because lit - 1 is read.
  auto light = [this](size_t lit) {
    if (lit >= Stars.size()) return;
    if (eng::GameObject* on = Stars[lit].get()) on->SetActive(true);
    if (eng::GameObject* off = Stars[lit - 1].get()) off->SetActive(false);
  };
  Invoke("Star1", 0.1f, [light] { light(1); });
  Invoke("Star2", 0.8f, [light] { light(3); });
  Invoke("Star3", 1.5f, [light] { light(5); });
}

}  // namespace driving
