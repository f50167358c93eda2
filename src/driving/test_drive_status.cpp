/*
 * Runs one timed test drive from scene start to the return to vehicle selection. Awake claims the
 * single instance, then Start sets up the HUD, places the chosen car at the spawn point and starts
 * a tick once a second. CTimer passes the public timer and countDown through the clock rules and
 * shows the result; when they report the end, EndRoutine stops the car, waits, silences it and
 * calls Return. An instance that could not register skips Start, so it never ticks.
 */
#include "driving/test_drive_status.h"

#include "driving/player_collision.h"
#include "driving/ui_manager.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "platform/follow_camera.h"
#include "platform/vehicle_kit.h"
#include "services/fb_analytics.h"
#include "services/sound_manager.h"
#include "state/quillon_data_manager.h"

namespace driving {

namespace {

void SetActive(eng::GameObject* go, bool on) {
  if (go) go->SetActive(on);
}

void LogEvent(std::string_view name) {
  if (auto* fb = FbAnalytics::Instance.get()) fb->LogEvent(name);
}

// Without the data manager the length comes from a default-built ServerGameData, so a drive always
// has a time to start from.
float DriveTime() {
  if (auto* q = QuillonDataManager::Instance.get()) return q->_ServerGameData.DriveTime;
  static const ServerGameData builtIn;
  return builtIn.DriveTime;
}

}  // namespace

void TestDriveStatus::Awake() {
  registered_ = Instance.Register(this);
  if (!registered_) {
    eng::Log::Warn("[TestDriveStatus] a second test drive in the scene is left idle");
    return;
  }
  // InvokeRepeating and CancelInvoke refer to the tick by this string, so the three must match.
  Op("CTimer", [this] { CTimer(); });
  LogEvent("TestDrive_Start");
}

void TestDriveStatus::Start() {
  if (!registered_) return;
  UIManager* ui = UIManager::Instance.get();
  SetActive(TopAreaFboss.get(), false);
  SetActive(TrafficSpawner.get(), false);
  if (ui) {
    // No task: no objective panel and no level clock; the drive shows the driving panel.
    ui->CancelInvoke("ObjectivePanelClose");
    // UIManager::OnEnable queues its delayed calls under these same names; a rename there has to
    // be repeated here.
    ui->CancelInvoke("timer");
    ui->activatingPanels(0);
    // Panel 0 leaves the minimap as it was, because activatingPanels hides it only for other
    // panels, so it is switched off here.
    SetActive(ui->MinimapCanvas.get(), false);
  }
  countDown = 3;
  SetActive(HealthBar.get(), false);
  SetActive(Pause.get(), false);
  SetActive(Return_Btn.get(), true);
  const int id = eng::PlayerPrefs::GetInt("CarID");
  eng::Log::Info("[TestDriveStatus] Selected car {}", id);
  // With three cars, ids 0 to 2 are valid; another id gives null, and the clock below still
  // starts, so the player is brought back.
  eng::GameObject* v = id >= 0 && id < static_cast<int>(Selected_Car.size())
                           ? Selected_Car[static_cast<size_t>(id)].get()
                           : nullptr;
  if (!v) {
    eng::Log::Warn("[TestDriveStatus] no vehicle for CarID {} among the drive's {}", id,
                   Selected_Car.size());
  } else {
    currentVehicle = v;
    // A test drive costs no health: the vehicle's contacts are not counted.
    if (auto* pc = v->GetComponent<PlayerCollision>()) pc->SetEnabled(false);
    v->SetParent(nullptr, true);
    v->SetActive(true);
    auto* car = v->GetComponent<platform::CarController>();
    if (eng::GameObject* at = SpawnVehicle.get()) {
      // Respawn takes only the heading (y) of the spawn point, while a vehicle without a
      // controller gets its full rotation.
      if (car)
        car->Respawn(at->transform.position(), at->transform.eulerAngles().y);
      else
        v->transform.SetPosition(at->transform.position()),
            v->transform.SetRotation(at->transform.rotation());
    }
    if (car) {
      car->SetInterpolation(eng::RigidbodyInterpolation::Interpolate);
      car->SetKinematic(false);
      car->StartEngine();
    }
    if (auto* cam = VehicleCamera.get()) {
      cam->SetMode(platform::FollowCamera::Mode::Follow);
      cam->SetTarget(v);
    }
    if (ui) ui->enableControls(false);
  }
  // The clock is filled before InvokeRepeating, whose first tick comes with no delay.
  clock_.timer = TestDriveSeconds(DriveTime());
  clock_.countDown = countDown;
  timer = clock_.timer;
  InvokeRepeating("CTimer", 0.0f, 1.0f);
}

void TestDriveStatus::CTimer() {
  // The public fields are the master copy: they are read in before the rules run, so a change made
  // between ticks counts.
  clock_.timer = timer;
  clock_.countDown = countDown;
  const TestDriveTick tick = TestDriveCTimer(clock_);
  timer = clock_.timer;
  if (tick.end) {
    CancelInvoke("CTimer");
    EndRoutine();
    return;
  }
  if (tick.showTimer)
    if (UIManager* ui = UIManager::Instance.get()) ui->setGamePlayTimer(timer);
  if (tick.countDownSound) {
    if (auto* sm = SoundManager::instance.get()) sm->soundEffectPlay(sm->CountDownSound);
    if (eng::Text* t = TimeUpText.get()) t->gameObject()->SetActive(true);
  }
  // An empty text means that the words already shown stay.
  if (!tick.timeUpText.empty())
    if (eng::Text* t = TimeUpText.get()) t->text = tick.timeUpText;
  countDown = clock_.countDown;
}

void TestDriveStatus::CountDown() {
  // The countdown is part of each tick of CTimer (TestDriveCTimer); kept for callers by name.
}

void TestDriveStatus::TimeUp() {
  if (UIManager* ui = UIManager::Instance.get()) ui->disablePanels(0);
  if (eng::GameObject* v = currentVehicle.get())
    if (auto* car = v->GetComponent<platform::CarController>()) car->SetKinematic(true);
  SetActive(Timer.get(), false);
  SetActive(CameraChanger.get(), false);
  // The drive is on its way back already: a press on return would ask for a second load.
  SetActive(Return_Btn.get(), false);
}

void TestDriveStatus::disableVehicleSound() {
  eng::GameObject* v = currentVehicle.get();
  auto* car = v ? v->GetComponent<platform::CarController>() : nullptr;
  if (!car) return;
  car->maxEngineSoundVolume = 0.0f;
  car->idleEngineSoundVolume = 0.0f;
  car->minEngineSoundVolume = 0.0f;
  car->minEnginePitch = 0.0f;
  car->maxEnginePitch = 0.0f;
}

void TestDriveStatus::EndRoutine() {
  if (ended_) return;
  ended_ = true;
  // The pointer is passed as a parameter because a coroutine copies its parameters into its frame;
  // a capture would die with the temporary lambda.
  StartRoutine([](TestDriveStatus* self) -> eng::Routine {
    self->TimeUp();
    co_await eng::WaitForSeconds(3.0);
    self->disableVehicleSound();
    UIManager* ui = UIManager::Instance.get();
    if (ui) SetActive(ui->LaodingScreen.get(), true);
    if (eng::Text* t = self->TimeUpText.get()) t->gameObject()->SetActive(false);
    if (ui) SetActive(ui->MinimapCanvas.get(), false);
    // Together with the three seconds above, Return comes 4.5 seconds after the end.
    co_await eng::WaitForSeconds(1.5);
    self->Return();
  }(this));
}

void TestDriveStatus::Return() {
  LogEvent("TestDrive_End");
  // A build without vehicle selection: the engine logs the request and the screen stays.
  eng::SceneManager::LoadSceneAsync(kVehicleSelectionScene);
}

}  // namespace driving
