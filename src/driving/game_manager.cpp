/*
 * Runs one driving level from scene open to its end panel. OnEnable picks the level and vehicle,
 * and startLevel opens the level's group. levelTaskCheck then gathers the task flags, lets the
 * rule functions decide, and carries out the answer as a crane task, a drive task or the level's
 * end. Nearly everything meets in three shared fields: tempLevel picks the record, currentTask the
 * task in it, and currentVehicle the object that is moved, muted or respawned. Endings go through
 * levelComplete or levelFail, which stop the clock first; delayed steps run through Invoke and
 * look their objects up again when they fire.
 */
#include "driving/scene_calls.h"
#include "driving/game_manager.h"

#include <algorithm>
#include <fmt/format.h>
#include <string>
#include <vector>

#include "driving/check_point_manager.h"
#include "driving/change_arrow_pos.h"
#include "driving/direction_arrow.h"
#include "driving/engine_prefs.h"
#include "driving/model/hud_rules.h"
#include "driving/model/level_choice.h"
#include "driving/model/level_end.h"
#include "driving/model/progression.h"
#include "driving/model/task_flow.h"
#include "driving/player_collision.h"
#include "driving/truck_cam_change.h"
#include "driving/ui_manager.h"
#include "driving/vending_machine.h"
#include "engine/audio.h"
#include "engine/fresh_run.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/render.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "platform/analytics_sdk.h"
#include "platform/follow_camera.h"
#include "platform/minimap.h"
#include "platform/vehicle_kit.h"
#include "services/fb_analytics.h"
#include "services/sound_manager.h"
#include "services/veldrin_ads_helper_class.h"
#include "state/quillon_data_manager.h"
#include "state/selection.h"

namespace driving {

bool GameManager::FailRestart = false;
bool GameManager::PauseRestart = false;
bool GameManager::MMRwdCarH = false;
bool GameManager::MMRwdCarCS = false;
bool GameManager::CarFromStore = false;
bool GameManager::UnlimitedPower = false;
bool GameManager::AgainHitNo = false;

// The statics live for one app run.
static eng::FreshRun gameManagerReset_([] {
  // FPRestartC is a reference into RewardCarState, so clearing it here also clears the flag that
  // mode selection sees.
  GameManager::FailRestart = GameManager::PauseRestart = GameManager::FPRestartC = false;
  GameManager::MMRwdCarH = GameManager::MMRwdCarCS = GameManager::CarFromStore = false;
  GameManager::UnlimitedPower = GameManager::AgainHitNo = false;
});

namespace {
using calls::LogEvent;
using calls::PlayEffect;
using calls::PlayMusic;
using calls::PoliceLightsOffIfCar;
using calls::SetActive;

ModeFlags Flags() {
  return calls::CurrentModeFlags();
}

// Null while no data manager exists. Callers then keep their defaults: traffic stays as authored,
// the picked car is kept, and ads and speed limits are skipped.
const ServerGameData* Remote() {
  auto* q = QuillonDataManager::Instance.get();
  return q ? &q->_ServerGameData : nullptr;
}

}  // namespace

// Worked out from the flags on each call and not cached, so code that needs one steady answer
// keeps it in a local, as OnEnable and ChooseVehicle do.
DrivingMode GameManager::mode() const {
  return FirstMode(Flags());
}

// Indexed by tempLevel, the record startLevel chose, and not by currentLevel, the level number;
// the two may differ. The pointer goes into levelDetails, so it must not be kept across a change
// to that vector's size.
LevelDetailsObjects* GameManager::level() {
  if (tempLevel < 0 || tempLevel >= static_cast<int>(levelDetails.size())) return nullptr;
  return &levelDetails[static_cast<size_t>(tempLevel)];
}

GMTaskObjects* GameManager::currentTaskRecord() {
  LevelDetailsObjects* l = level();
  if (!l || currentTask < 0 || currentTask >= static_cast<int>(l->tasks.size())) return nullptr;
  return &l->tasks[static_cast<size_t>(currentTask)];
}

// The name comes from names.modeName, so ModeAnalytics has to run first; startLevel, levelComplete
// and levelFail each call it before they send.
void GameManager::SendLevelEvent(std::string_view suffix) const {
  LogEvent(LevelEventName(names.modeName, currentLevel, suffix));
}

void GameManager::ModeAnalytics() {
  names.ModeAnalytics(ModeSelection::ModeCount);
}

// A mode count without a names entry sends no event, here and in SceneCloseAnalytics.
void GameManager::SceneOpenAnalytics() {
  if (const ModeNames* n = ModeNamesFor(ModeSelection::ModeCount)) LogEvent(n->openEvent);
}

void GameManager::SceneCloseAnalytics() {
  if (const ModeNames* n = ModeNamesFor(ModeSelection::ModeCount)) LogEvent(n->closeEvent);
}

// ---------------------------------------------------------------- lifecycle

void GameManager::Awake() {
  // One controller per scene: a second one in the same scene goes away.
  registered_ = Instance.Register(this);
  // The duplicate still registers its operations below, but registered_ stays false, and OnEnable,
  // Start and OnDisable test it so that a duplicate never starts a level or sends scene events.
  if (!registered_) eng::GameObject::Destroy(gameObject());
  Op("checkTimer", [this] { checkTimer(); });
  Op("LevelComplete", [this] { LevelComplete(); });
  Op("UnlockRewarded_Gadgets", [this] { UnlockRewarded_Gadgets(); });
  if (!registered_) return;
  // The level's start object hands over its arrow point and asks for the arrow check; the
  // controller of the scene answers, whichever one is registered then.
  ChangeArrowPos::setArrowChangePos = [](eng::GameObject* o) {
    if (auto* gm = Instance.get()) gm->arrowchangepos = o;
  };
  ChangeArrowPos::checkingCurrentCarforarrow = [] {
    if (auto* gm = Instance.get()) gm->checkingCurrentCarforarrow();
  };
}

void GameManager::OnEnable() {
  if (!registered_) return;
  eng::Time::SetTimeScale(1.0f);
  RewardsSceneStart();
  SceneOpenAnalytics();
  currentGameMode = eng::PlayerPrefs::GetInt("GameMode");
  const DrivingMode m = mode();
  PlayMusic(m == DrivingMode::ProPlaza ? &SoundManager::GamePlay2 : &SoundManager::GamePlay);
  currentTask = 0;
  currentLevel = LevelSelection::LevelToPlay();
  // Only an explicit 0 for the mode in play turns the traffic off; with no remote data, or in
  // another mode, the spawner is left as it is.
  if (const ServerGameData* r = Remote()) {
    if ((m == DrivingMode::Plaza && r->PM_TS == 0) ||
        (m == DrivingMode::ProPlaza && r->PPM_TS == 0))
      SetActive(TrafficSpawner_City.get(), false);
  }
  GetRewardedAdvalueFrmRC();
  ChooseVehicle();
  startLevel();
  // Each level starts its clock from its own record's timer (the record startLevel chose), so a
  // designer's longer timer on a later level holds; a revive restores the same value.
  std::vector<float> timers;
  for (auto& l : levelDetails) timers.push_back(l.timer);
  clock.gameplayTimer = ClockStartSeconds(timers, tempLevel);
  if (eng::PlayerPrefs::GetFloat("MusicVolume") == 0.0f)
    eng::PlayerPrefs::SetFloat("MusicVolume", 0.5f);
  // currentLevel counts from 0 and the progression events count from 1, so level index 4 is
  // reported as "5".
  updatedCurrentLevel = currentLevel + 1;
}

// Takes one of two paths. A car the player picked goes to every task and ends the method;
// otherwise crane mode uses the scene's own choice of truck, and the other modes may receive a
// lent reward car.
void GameManager::ChooseVehicle() {
  const DrivingMode m = mode();
  // An index outside AllVehicle gives null with a warning, and useForEveryTask then changes
  // nothing, so the tasks keep their authored vehicles.
  auto vehicleAt = [this](int i) -> eng::GameObject* {
    if (i < 0 || i >= static_cast<int>(AllVehicle.size())) {
      eng::Log::Warn("[GameManager] no vehicle {} among the scene's {} (AllVehicle)", i,
                     AllVehicle.size());
      return nullptr;
    }
    return AllVehicle[static_cast<size_t>(i)].get();
  };
  // Overwrites the vehicle of every task in every level record, not just the level being played.
  // Whatever needs the authored vehicles must read them before this runs.
  auto useForEveryTask = [this](eng::GameObject* v) {
    if (!v) return;
    _currentVehicle = v;
    for (auto& l : levelDetails)
      for (auto& t : l.tasks) t.vehicle = v;
    currentVehicle = v;
  };
  if (VehicleSelection::CarSelection) {
    currentSelectedCar = eng::PlayerPrefs::GetInt("CarID");
    eng::GameObject* v = vehicleAt(currentSelectedCar);
    // The mode's random-change switch: the picked car drives this play only.
    if (m == DrivingMode::Crane) isCraneLevel = true;
    // Each mode has its own switch. With no remote data, or a mode of None, sw stays 0 and the
    // pick is left in force.
    if (const ServerGameData* r = Remote()) {
      int sw = 0;
      switch (m) {
        case DrivingMode::Crane:
          sw = r->RadmCarS_CM;
          break;
        case DrivingMode::Plaza:
          sw = r->RadmCarS_PM;
          break;
        case DrivingMode::ProPlaza:
          sw = r->RadmCarS_PPM;
          break;
        case DrivingMode::Classic:
          sw = r->RadmCarS_ClassicM;
          break;
        case DrivingMode::Tricky:
          sw = r->RadmCarS_TPM;
          break;
        case DrivingMode::None:
          break;
      }
      if (sw == 1) {
        // Clearing CarSelection does not affect this play, because the index was already read into
        // v; the next time a scene opens, the method takes the path below instead.
        CarFromStore = true;
        VehicleSelection::CarSelection = false;
      }
    }
    useForEveryTask(v);
    FPRestartC = false;
    return;
  }
  CarFromStore = false;
  if (m == DrivingMode::Crane) {
    isCraneLevel = true;
    // The level's own truck shows where the crane truck stands: the chosen one takes its place
    // when the level starts (a crane level never moves the truck to a task's start point).
    craneStandIns_.clear();
    for (auto& l : levelDetails) {
      eng::Ref<eng::GameObject> standIn;
      for (auto& t : l.tasks)
        if (t.vehicle.get()) {
          standIn = t.vehicle;
          break;
        }
      craneStandIns_.push_back(standIn);
    }
    // currentSelectedCar is not read from the preferences on this path, so it is the value the
    // scene was given.
    useForEveryTask(vehicleAt(currentSelectedCar));
  } else if (m != DrivingMode::None) {
    // A lent reward car drives every task; without one the tasks keep their own vehicles.
    isCraneLevel = false;
    RewardCarHandOver();
  }
}

void GameManager::Start() {
  if (!registered_) return;
  LogEvent("GamePlay");
  if (auto* ui = UIManager::Instance.get()) SetActive(ui->RespawnBtn.get(), false);
  if (auto* sm = SoundManager::instance.get()) sm->PlaySource();
  if (mode() == DrivingMode::ProPlaza) StarCountCheck();
  if (auto* car = platform::CarController::Current()) {
    if (auto* sm = SoundManager::instance.get()) sm->StopPoliceSiren();
    if (auto* cfg = car->cameraConfig()) cfg->PoliceLightsOff();
  }
  if (eng::Camera* cam = UnlockCamera.get()) SetActive(cam->gameObject(), true);
  fbAnalyticsForGodMode();
  // The level number and mode name are read when the two seconds are over, not when the call is
  // made.
  Invoke("ByteLogEvent", 2.0f, [this] {
    platform::ProgressionSdk::NewProgressionEvent(platform::ProgressionStatus::Started, _modeName,
                                                  std::to_string(updatedCurrentLevel));
  });
}

void GameManager::OnDisable() {
  if (registered_) SceneCloseAnalytics();
}

// ---------------------------------------------------------------- level and tasks

void GameManager::startLevel() {
  // Fills in the mode name before the "_Started" event below uses it.
  ModeAnalytics();
  // The children of this object are the level groups, so their count and the number of records are
  // the limits the choice is made within.
  LevelChoice choice =
      ChooseLevel(mode(), currentLevel, static_cast<int>(gameObject()->childCount()),
                  static_cast<int>(levelDetails.size()));
  if (!choice.error.empty()) eng::Log::Warn("[GameManager] {}", choice.error);
  // When nothing is activated, the groups, tempLevel and currentTask all keep their earlier
  // values, and the task check still runs with them.
  if (choice.activates) {
    if (choice.hasArrow) platform::CarCameraConfig::hasArrow = *choice.hasArrow;
    // With deactivateOthers false, groups that were already active stay on beside the chosen one.
    for (size_t i = 0; i < gameObject()->childCount(); ++i) {
      eng::GameObject* g = gameObject()->child(i);
      if (static_cast<int>(i) == choice.group)
        g->SetActive(true);
      else if (choice.deactivateOthers)
        g->SetActive(false);
    }
    tempLevel = choice.tempLevel;
    if (isCraneLevel) TakeStandInPlace();
    // The choice's optional fields override only when they hold a value; an absent one keeps what
    // the scene or OnEnable had set.
    if (choice.currentTask) currentTask = *choice.currentTask;
    if (choice.totalTask)
      if (LevelDetailsObjects* l = level()) l->totalTask = *choice.totalTask;
    if (choice.checkStaringTaskComplete)
      checkStaringTaskComplete = *choice.checkStaringTaskComplete;
  }
  // Returning here keeps a refused level from sending "_Started" and from preparing any task.
  if (LevelDetailsObjects* l = level(); l && !l->refused.empty()) {
    ShowRefusedLevel();
    return;
  }
  SendLevelEvent("_Started");
  levelTaskCheck();
}

void GameManager::TakeStandInPlace() {
  if (tempLevel < 0 || tempLevel >= static_cast<int>(craneStandIns_.size())) return;
  eng::GameObject* standIn = craneStandIns_[static_cast<size_t>(tempLevel)].get();
  eng::GameObject* v = currentVehicle.get();
  if (!standIn || !v || standIn == v) return;
  const glm::vec3 at = standIn->transform.position();
  const float heading = standIn->transform.eulerAngles().y;
  standIn->SetActive(false);
  if (auto* car = v->GetComponent<platform::CarController>())
    car->Respawn(at, heading);
  else {
    v->transform.SetPosition(at);
    v->transform.SetEulerAngles({0, heading, 0});
  }
}

// Gathers the task flags and the play context, asks LevelTaskCheck what to do, and then carries
// out its answer. It serves both the first task and each later one, so it must cope with what the
// previous task left behind: views, parents, cameras and a running checkpoint chain.
void GameManager::levelTaskCheck() {
  LevelDetailsObjects* l = level();
  if (!l) {
    eng::Log::Warn("[GameManager] the scene has no level record {}", tempLevel);
    return;
  }
  // TaskFlags is filled by position, so the order of values here must match the order of its
  // fields; several are bools, and swapped ones would still compile.
  std::vector<TaskFlags> flags;
  for (auto& t : l->tasks)
    flags.push_back(
        {t.isVendingObject, t.isAttach, t.isActive, t.isVehicle, t.vehicleType, t.isParking});
  TaskContext ctx;
  ctx.mode = mode();
  ctx.isCraneLevel = isCraneLevel;
  ctx.useCheckpoints = useCheckpoints;
  ctx.currentLevel = currentLevel;
  // Read before PrepareDriveTask, which may clear the flag, so the restart is still visible to the
  // rules for this task.
  ctx.startedFromRestart = UIManager::startedFromRestart;
  ctx.sliderUsed = eng::PlayerPrefs::GetInt("SliderValueChnages") == 1;
  TaskCheck check =
      LevelTaskCheck({currentTask, l->totalTask, checkStaringTaskComplete}, flags, ctx);
  // Written back even when the level ends or the task is missing, so the next check starts from
  // the updated state.
  checkStaringTaskComplete = check.checkStaringTaskComplete;
  if (check.kind == TaskCheckKind::CompleteLevel) {
    levelComplete();
    return;
  }
  if (check.kind == TaskCheckKind::MissingTask) {
    eng::Log::Warn("[GameManager] {}", check.error);
    return;
  }
  if (check.showTaskComplete) TaskComplete();
  // The index is not checked again here; it relies on LevelTaskCheck answering CompleteLevel or
  // MissingTask when currentTask has no record.
  GMTaskObjects& t = l->tasks[static_cast<size_t>(currentTask)];
  if (check.crane) {
    PrepareCraneTask(t);
    if (auto* ui = UIManager::Instance.get())
      SetActive(ui->craneSliderTutorial.get(), check.crane->showSliderTutorial);
    if (check.crane->attachVehicle) {
      // Hangs the vehicle on the crane segment. The parent is set first because the position and
      // angles that follow are local to it. PrepareDriveTask undoes this for a later drive: it
      // unparents the vehicle, turns interpolation back on and makes the body dynamic.
      if (eng::GameObject* v = t.vehicle.get(); v && t.segment.get()) {
        v->SetParent(t.segment.get(), true);
        auto* car = v->GetComponent<platform::CarController>();
        if (car) car->SetInterpolation(eng::RigidbodyInterpolation::None);
        v->transform.localPosition = {0.15f, -0.46f, 0.0f};
        v->transform.SetLocalEulerAngles({0.0f, 180.0f, 0.0f});
        // One flag drives both calls, so a vehicle that is visible on the crane is also kinematic:
        // it follows the segment and does not fall from it.
        if (car) car->SetKinematic(check.crane->attachedVehicleActive);
        v->SetActive(check.crane->attachedVehicleActive);
      }
      if (eng::GameObject* ref = parkingObjectForRef.get(); ref && t.segment.get()) {
        ref->SetActive(true);
        ref->SetParent(t.segment.get(), true);
        ref->transform.localPosition = {1.15f, -0.75629f, 10.34f};
        ref->transform.SetLocalEulerAngles({0.0f, 180.0f, 0.0f});
      }
      if (!vendingMachineDiablePoints.empty())
        InvokeRealtime("vendingMachineDiablePoints", 0.3f, [this] {
          for (auto& p : vendingMachineDiablePoints) SetActive(p.get(), false);
        });
    } else if (check.crane->hideParkingRef) {
      SetActive(parkingObjectForRef.get(), false);
    }
    if (auto* ui = UIManager::Instance.get()) ui->enableControls(true);
    if (auto* cam = VehicleCamera.get()) {
      cam->SetMode(platform::FollowCamera::Mode::Fixed);
      cam->targetFixedPosition = t.fixedCam;
    }
    ShowCraneView(true);
    // A crane truck's camera still pending from a drive before would take the view back.
    if (auto* tc = truckCamChange.get()) tc->TaskStarted(-1);
  }
  if (check.drive) PrepareDriveTask(t, *check.drive);
  if (check.showParkingObject) SetActive(t.ParkingObject.get(), true);
  // Runs after PrepareDriveTask, which may have pointed currentCheckPointManager at this task's
  // own chain. Asked earlier, the test below would look at the chain of the task before.
  if (check.setCurrentParking) {
    currentParking = t.ParkingObject;
    // A chain with no points, or one already taken, opens the bay now; otherwise its last
    // point does.
    CheckPointManager* run = currentCheckPointManager.get()
                                 ? currentCheckPointManager->GetComponent<CheckPointManager>()
                                 : nullptr;
    // A missing chain counts as 0 points with 0 taken, the same as an empty one, so a task without
    // checkpoints is not left waiting for a last point.
    if (BayShownAtTaskStart(useCheckpoints, run ? run->totalCheckPoints() : 0,
                            run ? run->currentCheckPoint() : 0))
      SetActive(t.ParkingObject.get(), true);
  }
  // A bay out as its task starts is where the guidance arrow points.
  if (check.setCurrentParking && t.ParkingObject.get() && t.ParkingObject->activeSelf())
    if (DirectionArrow* arrow = Arrow()) arrow->AssignTarget(t.ParkingObject.get());
  PlayEffect(&SoundManager::inAppSuccess);
}

// Without a machine only this step is skipped; the caller goes on to set the controls, camera and
// crane view.
void GameManager::PrepareCraneTask(GMTaskObjects& t) {
  eng::GameObject* vo = t.vendingObject.get();
  if (!vo) {
    eng::Log::Warn("[GameManager] task {} is a crane-slider task without its machine", currentTask);
    return;
  }
  vendingMachine = vo->GetComponent<VendingMachine>();
  if (auto* vm = vendingMachine.get()) {
    vm->isReach = false;
    if (vm->enabled()) vm->SetEnabled(false);  // enabling again runs its enable step
    vm->SetEnabled(true);
  }
  // The parts are found by position under the machine's parent: the first child holds the
  // collider, and the fourth from the end is switched on. With 6 children that is index 2, with 4
  // it is index 0, so reordering or adding children changes which object is meant.
  if (eng::GameObject* machine = vo->parent()) {
    if (eng::GameObject* body = machine->child(0))
      if (auto* mc = body->GetComponent<eng::MeshCollider>()) mc->SetEnabled(true);
    if (machine->childCount() >= 4) SetActive(machine->child(machine->childCount() - 4), true);
  }
}

// Testing all four before the first switch avoids a half-made change, such as both cameras on or
// neither view drawn.
void GameManager::ShowCraneView(bool crane) {
  if (!gameCamera.get() || !carCamera.get() || !CraneGamePlayRender.get() || !GamePlayRender.get())
    return;
  // Each camera sits on an object of its own, switched as the truck camera switches it.
  gameCamera->gameObject()->SetActive(crane);
  carCamera->gameObject()->SetActive(!crane);
  CraneGamePlayRender->SetActive(crane);
  GamePlayRender->SetActive(!crane);
}

// Goes from the vehicle's controller to its camera settings and on to the arrow object, giving
// null at the first gap. vehicleController is set by PrepareDriveTask, so callers must expect null
// before the first drive task.
DirectionArrow* GameManager::Arrow() const {
  platform::CarController* car = vehicleController.get();
  platform::CarCameraConfig* cfg = car ? car->cameraConfig() : nullptr;
  eng::GameObject* arrow = cfg ? cfg->arrowObject.get() : nullptr;
  return arrow ? arrow->GetComponent<DirectionArrow>() : nullptr;
}

// Prefers the chosen or lent vehicle and falls back to the one in play. The operation is called by
// name on whichever components have it, so this class needs no knowledge of their types.
void GameManager::checkingCurrentCarforarrow() {
  eng::GameObject* v = _currentVehicle.get() ? _currentVehicle.get() : currentVehicle.get();
  if (!v) return;
  // The vehicle's collision component swaps its arrows; a vehicle without one keeps its own.
  for (const auto& c : v->components())
    if (c->HasOp("SetArrowtransform")) c->CallOp("SetArrowtransform");
}

void GameManager::PrepareDriveTask(GMTaskObjects& t, const DrivePreparation& prep) {
  ShowCraneView(false);
  SetActive(parkingObjectForRef.get(), false);
  // The replacement is stored in the task's record, so later reads of this task see the chosen
  // vehicle too.
  if (prep.useChosenVehicle && _currentVehicle.get()) t.vehicle = _currentVehicle;
  eng::GameObject* v = t.vehicle.get();
  if (!v) {
    eng::Log::Warn("[GameManager] task {} is driven without a vehicle", currentTask);
    return;
  }
  currentVehicle = v;
  // The vehicle may still hang on a crane segment from an earlier task. It keeps its world
  // position as it is released, then moves only if moveToStart asks for it.
  v->SetParent(nullptr, true);
  if (auto* map = miniMap.get()) map->target = v;
  vehicleController = v->GetComponent<platform::CarController>();
  if (eng::GameObject* c0 = v->child(0))
    if (auto* mc = c0->GetComponent<eng::MeshCollider>()) mc->SetEnabled(true);
  auto* car = vehicleController.get();
  // A vehicle without a controller is still placed and shown, but has no physics settings changed
  // and no engine started.
  if (car) {
    car->SetInterpolation(eng::RigidbodyInterpolation::Interpolate);
    car->SetKinematic(false);
  }
  if (prep.moveToStart) {
    if (eng::GameObject* at = t.vehiclePos.get()) {
      // Respawn takes a position and a heading only; the plain transform path copies the start
      // point's full rotation.
      if (car)
        car->Respawn(at->transform.position(), at->transform.eulerAngles().y);
      else {
        v->transform.SetPosition(at->transform.position());
        v->transform.SetEulerAngles(at->transform.eulerAngles());
      }
    }
  }
  if (prep.hideMinimap) SetActive(Minimap.get(), false);
  // Comes after the move, so a vehicle that was hidden first appears at its start point and not
  // where it last stood.
  v->SetActive(true);
  if (prep.startCheckpoints) StartCheckPoints(t);
  UIManager* ui = UIManager::Instance.get();
  const VehicleVariant& var = prep.variant;
  if (auto* cam = VehicleCamera.get()) {
    // Frame the task's vehicle from outside it: a long truck needs the camera further back and
    // higher than a car does (a car keeps the camera's own distance and height).
    if (auto* car = v->GetComponent<platform::CarController>()) {
      const glm::vec3 body = car->config.bodySize;
      // A body 12 long and 3 high asks for a distance of 12 * 0.5 + 3.5 = 9.5 and a height of 3 *
      // 1.6 + 1 = 5.8. Each is used only where it exceeds the camera's default, so a small car
      // after a truck brings the defaults back.
      cam->distance = std::max(platform::FollowCamera::kDefaultDistance, body.z * 0.5f + 3.5f);
      cam->height = std::max(platform::FollowCamera::kDefaultHeight, body.y * 1.6f + 1.0f);
    }
    switch (var.target) {
      case CameraTarget::Vehicle:
        cam->SetMode(platform::FollowCamera::Mode::Follow);
        cam->SetTarget(v);
        break;
      case CameraTarget::VehicleSecondLastChild:
        cam->SetMode(platform::FollowCamera::Mode::Follow);
        // With 5 children the target is child 3; with fewer than two there is no second-last
        // child, and the vehicle itself is followed.
        cam->SetTarget(v->childCount() >= 2 ? v->child(v->childCount() - 2) : v);
        break;
      case CameraTarget::TruckCamDefault:
        // Held at the truck camera's point, looking at the truck; a scene without one follows.
        cam->SetTarget(v);
        if (auto* tc = truckCamChange.get(); tc && tc->defaultCamPos.get()) {
          cam->targetFixedPosition = tc->defaultCamPos;
          cam->SetMode(platform::FollowCamera::Mode::Fixed);
        } else {
          cam->SetMode(platform::FollowCamera::Mode::Follow);
        }
        break;
      case CameraTarget::Keep:
        break;
    }
    if (var.followVelocity) cam->followVelocity = *var.followVelocity;
    // The reset follows the new target, mode and distance, so the camera settles on this task's
    // vehicle. Clearing startedFromRestart makes the restart count once and not for the tasks
    // after it.
    if (var.resetFollowCamera) {
      UIManager::startedFromRestart = false;
      cam->ResetCamera();
    }
  }
  // Keep leaves the object as it was, so a button's state can carry over from the previous task.
  auto vis = [](eng::GameObject* go, Visibility vv) {
    if (go && vv != Visibility::Keep) go->SetActive(vv == Visibility::Show);
  };
  if (ui) vis(ui->policeSirenButton.get(), var.policeSirenButton);
  // A second after a crane-truck task starts its camera takes over; other tasks cancel it.
  if (auto* tc = truckCamChange.get()) tc->TaskStarted(t.vehicleType);
  // The guidance arrow shows in the modes that have one (crane and plaza); a bay that parked the
  // vehicle in an earlier task may have put it away.
  if (DirectionArrow* arrow = Arrow()) {
    arrow->gameObject()->SetActive(true);
    arrow->ArrowVisibility(platform::CarCameraConfig::hasArrow);
  }
  vis(camButton.get(), var.camButton);
  vis(camButtonCars.get(), var.camButtonCars);
  if (ui) ui->enableControls(false);
  // The delayed start holds a Ref, not the raw pointer: the vehicle may be destroyed within the
  // 0.2 seconds, and the step then does nothing. The same holds when there was no controller at
  // all.
  eng::Ref<platform::CarController> carRef(car);
  InvokeRealtime("StartEngine", 0.2f, [carRef] {
    if (auto* c = carRef.get()) {
      c->StartEngine();
      c->SetKinematic(false);
    }
  });
}

void GameManager::StartCheckPoints(GMTaskObjects& t) {
  // Stored even when the task has no container, so that levelTaskCheck does not judge the bay by
  // an earlier task's chain.
  currentCheckPointManager = t.checkPointContainer;
  eng::GameObject* c = t.checkPointContainer.get();
  auto* run = c ? c->GetComponent<CheckPointManager>() : nullptr;
  if (!run) return;
  // Enabling starts the run; a chain that runs already (a later task through the same points)
  // goes on where it is.
  c->SetActive(true);
  run->SetEnabled(true);
}

// Switches off only the collision component of the current vehicle; the vehicle itself stays in
// the scene.
void GameManager::DisablePlayerCollision() {
  if (eng::GameObject* v = currentVehicle.get())
    if (auto* pc = v->GetComponent<PlayerCollision>()) pc->SetEnabled(false);
}

// Shows the panel between tasks and tidies up after the one just done. When levelTaskCheck calls
// it, currentTask already names the task about to be prepared, so the objective text and the
// vehicle written here belong to that coming task.
void GameManager::TaskComplete() {
  if (isCraneLevel) {
    // Only some level and task pairs have a framing of their own; for the rest the truck camera
    // keeps its last distance and height.
    if (auto cam = CraneTruckCamAtTask(isCraneLevel, currentLevel, currentTask)) {
      if (eng::GameObject* fc = FollowCameraTruck.get())
        if (auto* f = fc->GetComponent<platform::FollowCamera>()) {
          f->distance = cam->distance;
          f->height = cam->height;
        }
    }
    if (GMTaskObjects* t = currentTaskRecord(); t && _currentVehicle.get())
      t->vehicle = _currentVehicle;
  }
  disableVehicleAudio(false);
  UIManager* ui = UIManager::Instance.get();
  if (ui) {
    ui->ShowRectBanners();
    ui->activatingPanels(8);
  }
  StopParticles();
  if (ui && ui->TaskObjective.get()) {
    GMTaskObjects* t = currentTaskRecord();
    ui->TaskObjective->text =
        TaskCompleteText(ui->TaskObjective->text, currentTask, t ? t->objective : "");
  }
  // Puts the slider back to its zero position, so a crane task that follows does not begin with
  // the previous task's setting.
  if (ui && ui->craneSlider.get()) ui->craneSlider->SetValue(0.0f);
  PoliceLightsOffIfCar();
}

void GameManager::StarCountCheck() {
  // The namespace prefix is needed: inside the class the bare name finds this method and not the
  // rule function. LevelProgession needs its prefix for the same reason.
  starCount = driving::StarCountCheck(currentLevel, starCount);
  StarAnimation();
}

void GameManager::StarAnimation() {
  UIManager* ui = UIManager::Instance.get();
  if (!ui) return;
  // Images 0 and 2 are the empty stars, 1 and 3 the filled ones.
  auto star = [ui](size_t i, bool on) {
    if (i < ui->Stars.size()) SetActive(ui->Stars[i].get(), on);
  };
  // Any other count leaves the holder and the images untouched. A count of 1 swaps image 0 for 1,
  // and a count of 2 also swaps image 2 for 3.
  if (starCount != 1 && starCount != 2) return;
  SetActive(ui->StarsHolder.get(), true);
  star(1, true);
  star(0, false);
  if (starCount == 2) {
    star(3, true);
    star(2, false);
  }
}

void GameManager::LevelProgession() {
  EnginePrefs prefs;
  driving::LevelProgession(prefs, mode(), currentLevel, static_cast<int>(levelDetails.size()));
}

// ---------------------------------------------------------------- the clock

void GameManager::StartTimer() {
  calls::StartClock(*this, clock);
}

void GameManager::StopTimer() {
  calls::StopClock(*this, clock);
}

// Awake registers this under its name so that it can be run by name. When the tick returns true,
// the vehicle's sound is switched off.
void GameManager::checkTimer() {
  if (calls::TickClock(*this, clock)) disableVehicleAudio(false);
}

// The video's callback may come after the scene has closed, so it holds a Ref; with the controller
// gone, the reward is dropped and no dead object is touched.
void GameManager::showRewardedVideo() {
  eng::Ref<GameManager> self(this);
  VeldrinAdsHelperClass::ShowRewardedVideo([self] {
    if (auto* gm = self.get()) gm->GiveReward();
  });
}

void GameManager::GiveReward() {
  UIManager* ui = UIManager::Instance.get();
  if (ui) {
    ui->activatingPanels(0);
    if (isCraneLevel) SetActive(ui->MinimapCanvas.get(), true);
  }
  // Time is put back to normal speed before the clock starts again, in case play was paused while
  // the panel or the video was up.
  eng::Time::SetTimeScale(1.0f);
  calls::StartClock(*this, clock, /*reward=*/true);
}

// Shows the time-up panel without sending a fail event or setting the restart flags. NoTimeReward
// turns this into a failed level, while GiveReward resumes play.
void GameManager::timeUp() {
  if (auto* ui = UIManager::Instance.get()) {
    ui->ShowRectBanners();
    ui->activatingPanels(FailOutcomeFor(FailKind::TimeUp).panel);
  }
  DisablePlayerCollision();
  disableVehicleAudio(false);
  PlayEffect(&SoundManager::levelFail);
}

void GameManager::NoTimeReward() {
  // Goes first, so the fail events of the level come out before the one that names time as the
  // cause, and the mode name is fresh for both.
  levelFail();
  SendLevelEvent("_Failed_By_Time");
}

// ---------------------------------------------------------------- level end

void GameManager::levelComplete() {
  ModeAnalytics();
  platform::ProgressionSdk::NewProgressionEvent(platform::ProgressionStatus::Completed, _modeName,
                                                std::to_string(updatedCurrentLevel));
  disableVehicleAudio(false);
  calls::StopClock(*this, clock, /*end=*/true);
  PlayMusic(&SoundManager::levelComplete);
  if (auto* sm = SoundManager::instance.get()) sm->IncreaseMusicVolume();
  SetActive(Minimap.get(), false);
  PlayCelebration();
  if (auto* ui = UIManager::Instance.get()) ui->disablePanels(0);
  PoliceLightsOffIfCar();
  Invoke("CompletionInterstitial", kCompletionInterstitialWait, [this] {
    CompletionRemote remote;
    if (const ServerGameData* r = Remote()) {
      remote.DepthLevel = r->DepthLevel;
      remote.IntAdsOffDuringTest = r->IntAdsOffDuringTest;
      remote.LvlComplete_Int = r->LvlComplete_Int;
      remote.TimeOfIntAdLoading = r->TimeOfIntAdLoading;
    }
    // Decided when the wait is over, so it uses the ad availability of that moment. With no remote
    // data the plan works from the defaults of CompletionRemote.
    InterstitialPlan plan = CompletionInterstitial(
        currentLevel, remote, VeldrinAdsHelperClass::IsInterstitialAvailable());
    if (!plan.show) {
      LevelComplete();
      return;
    }
    VeldrinAdsHelperClass::ShowInterstitial();
    // Given no function, so it depends on the operation Awake registered under this exact name;
    // rename one and the other must follow.
    Invoke("LevelComplete", plan.delay);
  });
  SendLevelEvent("_Completed");
}

void GameManager::LevelComplete() {
  // The reward-car offer holds the completion panel until it is closed.
  if (!ShowRewardCarOffer()) LevelCompleteCode_AfterAd();
}

void GameManager::ShowCompletionPanel() {
  // Counted before the delayed check below reads it, so the level just finished is included. The
  // counter is static and is not reset here.
  QuillonDataManager::currentLevelRate += 1;
  CompletionPanel panel = CompletionPanelFor(static_cast<int>(levelDetails.size()), currentLevel,
                                             LevelSelection::LvlPly_B_Rwd, mode());
  isLastLevel = panel.isLastLevel;
  // The panel choice is captured by value because the local is gone when the timer fires. The
  // remote values, the saved "rateus" answer and the counter are read only then.
  Invoke("RateUs", kRateUsWait, [panel] {
    RateUsRemote remote;
    if (const ServerGameData* r = Remote()) {
      remote.ShowRateUsPanel = r->ShowRateUsPanel;
      remote.LevelNoForRateUs = r->LevelNoForRateUs;
      remote.Nt_LevelForShowRateUs = r->Nt_LevelForShowRateUs;
    }
    if (!ShowRateUs(remote, eng::PlayerPrefs::GetInt("rateus"),
                    QuillonDataManager::currentLevelRate))
      return;
    if (auto* ui = UIManager::Instance.get(); ui && ui->RateUsPanel.get()) {
      ui->RateUsPanel->SetActive(true);
      ui->disablePanels(panel.panel);
    }
  });
  if (auto* ui = UIManager::Instance.get()) ui->activatingPanels(panel.panel);
  Invoke("ShowRectBanners", 0.1f, [] {
    if (auto* ui = UIManager::Instance.get()) ui->ShowRectBanners();
  });
  StopParticles();
}

// Progress is written here and not in levelComplete, so it waits for the celebration, the ad and
// any car offer to pass.
void GameManager::LevelCompleteCode_AfterAd() {
  ShowCompletionPanel();
  LevelProgession();
  UnlimitedPower = false;
}

// Stops the clock before anything else, so a time-up cannot follow a failure already under way.
// The panel, the flags and the event suffixes all come from one FailOutcome, so a change to them
// belongs in that rule.
void GameManager::levelFail() {
  calls::StopClock(*this, clock, /*end=*/true);
  ModeAnalytics();
  FailOutcome out = FailOutcomeFor(FailKind::LevelFail);
  if (auto* ui = UIManager::Instance.get()) {
    ui->ShowRectBanners();
    ui->activatingPanels(out.panel);
  }
  AgainHitNo = out.AgainHitNo;
  DisablePlayerCollision();
  disableVehicleAudio(false);
  PlayEffect(&SoundManager::levelFail);
  if (auto* car = vehicleController.get())
    if (auto* cfg = car->cameraConfig(); cfg && !cfg->isTruck) cfg->PoliceLightsOff();
  for (std::string_view s : out.eventSuffixes) SendLevelEvent(s);
  // Static, so it survives the scene reload and tells the next start that it follows a failure.
  FailRestart = out.FailRestart;
}

void GameManager::ShowRefusedLevel() {
  LevelDetailsObjects* l = level();
  if (!l) return;
  calls::StopClock(*this, clock, /*end=*/true);
  calls::ShowRefusedLevel(
      fmt::format("{} level {} was refused (group {})", _modeName, currentLevel + 1, tempLevel),
      l->refused);
  DisablePlayerCollision();
  disableVehicleAudio(false);
}

// ---------------------------------------------------------------- other operations

void GameManager::disableVehicleAudio(bool on) {
  calls::SetVehicleAudio(currentVehicle.get(), on);
}

// Picks a speed field from the vehicle names of all tasks in all levels, then applies it to the
// controller that is current. Nothing changes when no field matches, there is no remote data or no
// car is current.
void GameManager::CarsMaxSpeed() {
  std::vector<std::string> owned;
  for (auto& l : levelDetails)
    for (auto& t : l.tasks)
      if (eng::GameObject* v = t.vehicle.get()) owned.push_back(v->name);
  // The views are made in a second loop on purpose. Growing owned can move its strings, and a view
  // taken during the first loop could then point at freed or moved characters.
  std::vector<std::string_view> names_;
  for (auto& n : owned) names_.push_back(n);
  std::string_view field = CarsMaxSpeedField(names_);
  const ServerGameData* r = Remote();
  auto* car = platform::CarController::Current();
  if (field.empty() || !r || !car) return;
  int32_t v = 0;
  if (field == "Lykan_Hyper_Maxspeed")
    v = r->Lykan_Hyper_Maxspeed;
  else if (field == "Lambrghni_avntador_Maxspeed")
    v = r->Lambrghni_avntador_Maxspeed;
  else if (field == "Lamborghini_Maxspeed")
    v = r->Lamborghini_Maxspeed;
  else if (field == "Pugani_Huayra_Maxspeed")
    v = r->Pugani_Huayra_Maxspeed;
  else if (field == "La_Ferrari_Maxspeed")
    v = r->La_Ferrari_Maxspeed;
  else if (field == "Cmero_Maxspeed")
    v = r->Cmero_Maxspeed;
  else
    return;
  car->maxSpeed = static_cast<float>(v);
}

void GameManager::CarRespawn() {
  eng::GameObject* v = currentVehicle.get();
  if (!v) return;
  // The shift is along the world's axes, not the vehicle's: from (10, 0, 5) the vehicle goes to
  // (9.3, 0, 5.7) whichever way it faces. With a controller only the heading is kept, which sets a
  // tipped vehicle upright.
  glm::vec3 p = v->transform.position() + glm::vec3(-0.7f, 0.0f, 0.7f);
  if (auto* car = v->GetComponent<platform::CarController>())
    car->Respawn(p, v->transform.eulerAngles().y);
  else
    v->transform.SetPosition(p);
}

void GameManager::currentVehicleIsFalse() {
  eng::GameObject::Destroy(currentVehicle.get());
}

void GameManager::ShowAds() {
  const ServerGameData* r = Remote();
  // The value 1 is what lets the ad show here. Any other value, no remote data or no loaded ad
  // means nothing is shown.
  if (r && r->IntAdsOffDuringTest == 1 && VeldrinAdsHelperClass::IsInterstitialAvailable())
    VeldrinAdsHelperClass::ShowInterstitial();
}

}  // namespace driving
