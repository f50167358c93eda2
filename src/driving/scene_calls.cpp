/*
 * Gives the driving controllers shared helpers for mode flags, sounds, events, the level clock and
 * the refused-level screen. StartClock schedules a repeating "checkTimer" call on its owner,
 * TickClock does the work of one such call, and StopClock or a time-out cancels it by the same
 * name. The clock's state lives in the caller's LevelClock, so owner and clock must be the same
 * pair in all three calls.
 */
#include "driving/scene_calls.h"

#include "driving/model/level_clock.h"
#include "driving/model/level_end.h"
#include "driving/ui_manager.h"
#include "engine/audio.h"
#include "engine/game_object.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "platform/vehicle_kit.h"
#include "services/fb_analytics.h"
#include "services/sound_manager.h"
#include "state/selection.h"

namespace driving::calls {

// Returns a copy, so a later change in the menus does not reach flags already taken.
ModeFlags CurrentModeFlags() {
  ModeFlags f;
  f.isCraneMode = ModeSelection::isCraneMode;
  f.isPlazaMode = ModeSelection::isPlazaMode;
  f.isProPlazaMode = ModeSelection::isProPlazaMode;
  f.isClassicMode = ModeSelection::isClassicMode;
  f.isTrickyMode = ModeSelection::isTrickyMode;
  return f;
}

void SetActive(eng::GameObject* go, bool on) {
  if (go) go->SetActive(on);
}

void LogEvent(std::string_view name) {
  if (name.empty()) return;
  if (auto* fb = FbAnalytics::Instance.get()) fb->LogEvent(name);
}

// The caller names the clip as a member pointer, which is looked up on the live sound manager;
// without a manager there is nothing to look up or play.
void PlayEffect(const eng::AudioClip SoundManager::*clip) {
  if (auto* sm = SoundManager::instance.get()) sm->soundEffectPlay(sm->*clip);
}

void PlayMusic(const eng::AudioClip SoundManager::*clip) {
  if (auto* sm = SoundManager::instance.get()) sm->backMusicPlay(sm->*clip);
}

void PoliceLightsOffIfCar() {
  // The config is tested for null before isTruck is read, so a car without one is skipped.
  if (auto* car = platform::CarController::Current())
    if (auto* cfg = car->cameraConfig(); cfg && !cfg->isTruck) cfg->PoliceLightsOff();
}

void SetVehicleAudio(eng::GameObject* vehicle, bool on) {
  if (!vehicle) return;
  // Passing true includes inactive children, so a sound whose object is switched on later already
  // has the right mute state. Turning sound on lifts the mute but does not restart what was
  // stopped.
  for (auto* src : vehicle->GetComponentsInChildren<eng::AudioSource>(true)) {
    src->mute = !on;
    if (!on) src->Stop();
  }
}

void StartClock(eng::Component& owner, LevelClock& clock, bool reward) {
  // A clock that runs already gets no second repeating call (it would count double).
  if (reward ? clock.GiveReward() : clock.StartTimer())
    owner.InvokeRepeating("checkTimer", 0.0f, 1.0f);
}

void StopClock(eng::Component& owner, LevelClock& clock, bool end) {
  if (end)
    clock.End();
  else
    clock.Stop();
  // Cancelled for a pause and for a final end alike; a leftover call would run beside the one a
  // later StartClock schedules.
  owner.CancelInvoke("checkTimer");
}

// On a time-out the HUD timer is not updated with this tick. The call is cancelled first, so the
// time-out is handled once, and the true result tells the caller to silence its vehicle.
bool TickClock(eng::Component& owner, LevelClock& clock) {
  const LevelClock::Tick tick = clock.checkTimer();
  UIManager* ui = UIManager::Instance.get();
  if (tick.timeUp) {
    owner.CancelInvoke("checkTimer");
    if (ui) ui->activatingPanels(kRevivePanel);
    eng::Time::SetTimeScale(0.0f);
    return true;
  }
  if (ui) ui->setGamePlayTimer(tick.shown);
  return false;
}

// The title and each problem take a line of their own: a title with two problems gives three
// lines. Without a HUD the fail panel is skipped and the error panel is built with a null canvas.
void ShowRefusedLevel(const std::string& title, const std::vector<std::string>& problems) {
  std::string text = title;
  for (const std::string& line : problems) text += "\n" + line;
  UIManager* ui = UIManager::Instance.get();
  if (ui) ui->activatingPanels(FailOutcomeFor(FailKind::LevelFail).panel);
  eng::GameObject* canvas = ui ? ui->gameObject() : nullptr;
  eng::GameObject* panel = eng::BuildLayoutErrorPanel(canvas, text);
  // The panel and the label below get fixed names, by which they can be looked up in the scene.
  panel->name = "LevelRefused";
  // Not a layout: the panel says what was refused, without the layout prefix.
  if (auto* body = eng::FindWidget<eng::Text>(panel, "LayoutErrorText")) body->text = text;
  // The first line alone, for a test or a screenshot that looks for the level.
  eng::GameObject* label = eng::GameObject::Create("LevelRefusedTitle", panel);
  label->AddComponent<eng::RectTransform>()->Place({0.5f, 1.0f}, {1900.0f, 40.0f}, {0.0f, -350.0f});
  auto* t = label->AddComponent<eng::Text>();
  t->text = title;
  t->fontSize = 28.0f;
}

}  // namespace driving::calls
