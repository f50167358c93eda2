/*
 * Plays the intro cutscene and moves on to the main menu, either when the time is up or after a
 * skip. CutscenePlayOnOff starts a fixed wait and, unless the remote record asks for the simple
 * skip, a countdown that unlocks the skip button. The skip offer pauses the video and sets the
 * time scale to 0, so the ways out of it set it back to 1. Both endings fill in the loader before
 * showing it, and SkipPressed cancels the timed ending once a skip has gone through.
 */
#include "frontend/cutscene.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/time.h"
#include "frontend/scene_request.h"
#include "platform/analytics_sdk.h"
#include "services/fb_analytics.h"
#include "services/sound_manager.h"
#include "services/veldrin_ads_helper_class.h"
#include "state/quillon_data_manager.h"

namespace {

void PlayButtonSound() {
  if (SoundManager* s = SoundManager::instance.get()) s->soundEffectPlay(s->button);
}

void Progression(platform::ProgressionStatus status) {
  platform::ProgressionSdk::NewProgressionEvent(status, "GameFlow", "CutScene");
}

const ServerGameData& Remote() {
  return QuillonDataManager::Data();
}

}  // namespace

// --- CutsceneLoader ---

void CutsceneLoader::OnEnable() {
  if (auto* s = LoadingSlider.get()) s->SetValueWithoutNotify(0.0f);
  StartRoutine(Load());
}

eng::Routine CutsceneLoader::Load() {
  // The bar fills over the wait; the scene index is read only when the wait is over.
  const double start = eng::Time::timeAsDouble();
  // A zero or negative slidingTime gives length 0, which skips the loop and with it the division.
  // With 5 seconds, 2 seconds in, the bar stands at 0.4.
  const double length = slidingTime > 0.0f ? slidingTime : 0.0;
  while (eng::Time::timeAsDouble() - start < length) {
    if (auto* s = LoadingSlider.get())
      s->SetValueWithoutNotify(static_cast<float>((eng::Time::timeAsDouble() - start) / length));
    co_await eng::NextFrame();
  }
  if (auto* s = LoadingSlider.get()) s->SetValueWithoutNotify(1.0f);
  if (nextSceneLoad) frontend::RequestScene(sceneIndex);
}

// --- PlayPauseVideo ---

void PlayPauseVideo::Awake() {
  // The flag lets OnEnable pass over a copy that is already marked for destruction.
  duplicate_ = !Instance.Register(this);
  if (duplicate_) eng::GameObject::Destroy(gameObject());
}

void PlayPauseVideo::OnEnable() {
  if (duplicate_) return;
  video = GetComponent<eng::VideoPlayer>();
}

void PlayPauseVideo::PlayVideo() {
  if (auto* v = video.get()) v->Play();
}

void PlayPauseVideo::PauseVideo() {
  if (auto* v = video.get()) v->Pause();
}

// --- CutscenePlayOnOff ---

eng::Button* CutscenePlayOnOff::skipButton() const {
  auto* go = SkipButton.get();
  return go ? go->GetComponent<eng::Button>() : nullptr;
}

void CutscenePlayOnOff::Awake() {
  if (auto* go = SkipButton.get()) {
    // Made paused: Countdown sets it going when the skip opens. It loops without end, so OnDestroy
    // stops it.
    attention_ = eng::Tween::Scale(go, 1.12f, 0.6f).SetLoops(-1, eng::LoopType::PingPong);
    attention_.Pause();
  }
  // The video keeps the screen on by itself on the desktop; there is no sleep timer to hold.
  if (Remote().MCS_Skip_Simple != 0) {
    if (auto* t = RewardAdTimer_Text.get()) t->gameObject()->SetActive(false);
  } else {
    if (RewardAdTimer > 0) {
      if (auto* b = skipButton()) b->interactable = false;
      if (auto* t = RewardAdTimer_Text.get()) t->gameObject()->SetActive(true);
    }
    StartRoutine(Countdown());
  }
  StartRoutine(CutsceneRoutine());
}

void CutscenePlayOnOff::OnEnable() {
  FbAnalytics::Send("MCS_Open");
  RewardAdTimer = Remote().MCS_Skip_RewardAdTimer;
  Progression(platform::ProgressionStatus::Started);
}

void CutscenePlayOnOff::Start() {
  eng::PlayerPrefs::SetInt("Music", 0);
  if (SoundManager* s = SoundManager::instance.get()) s->musicVolumeChange(0.0f);
  // The first showing stores the flag and leaves the skip button as the scene has it; later
  // showings activate it.
  if (eng::PlayerPrefs::GetInt("CutScenePlayed") != 0) {
    if (auto* go = SkipButton.get()) go->SetActive(true);
  } else {
    eng::PlayerPrefs::SetInt("CutScenePlayed", 1);
  }
  VeldrinAdsHelperClass::ShowBanner();
  FbAnalytics::Send("CS_STARTED");
}

void CutscenePlayOnOff::OnDisable() {
  FbAnalytics::Send("MCS_Close");
}

void CutscenePlayOnOff::OnDestroy() {
  attention_.Stop();
}

// Lowers the remote value once a second. From 3 it shows 3, 2, 1 and, after 3 seconds, reaches 0,
// when the button unlocks and the text is hidden; one more second takes it to -1 and ends the
// loop. References are fetched again after each wait, since their objects may have gone meanwhile.
eng::Routine CutscenePlayOnOff::Countdown() {
  RewardAdTimer = Remote().MCS_Skip_RewardAdTimer;
  auto* text = RewardAdTimer_Text.get();
  if (text) text->text = std::to_string(RewardAdTimer);
  while (RewardAdTimer >= 0) {
    if ((text = RewardAdTimer_Text.get())) text->text = std::to_string(RewardAdTimer);
    if (RewardAdTimer == 0) {
      if (auto* b = skipButton()) b->interactable = true;
      if (text) text->gameObject()->SetActive(false);
      if (auto* go = SkipButton.get()) {
        if (go->children().size() > 2) go->children()[2]->SetActive(true);
        if (auto* img = go->GetComponent<eng::Image>())
          img->color = {1.0f, 1.0f, 0.88235295f, 0.0f};
      }
      attention_.PlayForward();
    }
    co_await eng::WaitForSeconds(1.0);
    --RewardAdTimer;
  }
}

eng::Routine CutscenePlayOnOff::CutsceneRoutine() {
  // This wait runs in game time, so it stands still while the skip offer holds the time scale at
  // 0.
  co_await eng::WaitForSeconds(kLength);
  // A skip that went through already has the overlay on its way to the main menu.
  if (SkipPressed || ended_) co_return;
  ended_ = true;
  FbAnalytics::Send("CS_ENDED");
  // Filled in before the ad is asked for, because NextScene just shows the overlay and relies on
  // these values.
  if (auto* l = Loader.get()) {
    l->slidingTime = 5.0f;
    l->nextSceneLoad = true;
    l->sceneIndex = kMainMenu;
  }
  const bool ad =
      VeldrinAdsHelperClass::InterstitialPlacement(this, Remote().MCS_Int, [this] { NextScene(); });
  // Covers the overlay's 5 seconds plus the ad's loading time: with an ad and 3 seconds of loading
  // the event is sent after 8, without an ad after 5.
  const float closeAfter = (ad ? Remote().TimeOfIntAdLoading : 0.0f) + 5.0f;
  Invoke("L2_Close", closeAfter, [] { FbAnalytics::Send("L2_Close"); });
}

void CutscenePlayOnOff::ShowLoader() {
  if (auto* l = Loader.get()) l->gameObject()->SetActive(true);
}

void CutscenePlayOnOff::NextScene() {
  ShowLoader();
  FbAnalytics::Send("L2_Open");
}

void CutscenePlayOnOff::SkipButtonFunction() {
  PlayButtonSound();
  if (auto* v = PlayPauseVideo::Instance.get()) v->PauseVideo();
  if (auto* p = SkipRewardedPanel.get()) p->SetActive(true);
  eng::Time::SetTimeScale(0.0f);
}

void CutscenePlayOnOff::RwdSkipBtn_Yes() {
  FbAnalytics::Send("CS_SKIP_btn_Click");
  PlayButtonSound();
  if (Remote().MCS_Skip_Simple != 0) {
    // The game clock is frozen under the offer: the placement waits in real time.
    VeldrinAdsHelperClass::InterstitialPlacement(this, Remote().MCS_Skip_Int,
                                                 [this] { AdReward(); });
    return;
  }
  // The video may report back after this object is gone; the reference is then empty and the
  // callback does nothing.
  eng::Ref<CutscenePlayOnOff> self(this);
  VeldrinAdsHelperClass::ShowRewardedVideo(
      [self] {
        if (auto* me = self.get()) me->AdReward();
      },
      [self] {
        if (auto* me = self.get()) me->NoCutSceneRewardedVideo();
      });
}

void CutscenePlayOnOff::RwdSkipBtn_No() {
  FbAnalytics::Send("CS_RwdSkipPanel_On_btn_Click");
  PlayButtonSound();
  if (auto* p = SkipRewardedPanel.get()) p->SetActive(false);
  eng::Time::SetTimeScale(1.0f);
  if (auto* v = PlayPauseVideo::Instance.get()) v->PlayVideo();
}

void CutscenePlayOnOff::AdReward() {
  if (SkipPressed) return;  // one skip: a late second reward changes nothing
  FbAnalytics::Send("CS_SKIP");
  // The routine waits in game time, so the time scale has to return to 1 below; left at 0, that
  // wait would not end.
  StartRoutine(SkipRoutine());
  eng::Time::SetTimeScale(1.0f);
}

eng::Routine CutscenePlayOnOff::SkipRoutine() {
  // Set before the wait, so a second reward and the timed ending both see the skip.
  SkipPressed = true;
  if (auto* l = Loader.get()) {
    l->slidingTime = 5.0f;
    l->nextSceneLoad = true;
    l->sceneIndex = kMainMenu;
  }
  ShowLoader();
  if (auto* v = PlayPauseVideo::Instance.get()) v->PauseVideo();
  if (auto* p = SkipRewardedPanel.get()) p->SetActive(false);
  FbAnalytics::Send("L2_Open");
  // Shorter than the overlay's 5 seconds, so the last two events go out before the main menu is
  // requested.
  co_await eng::WaitForSeconds(3.0);
  FbAnalytics::Send("L2_Close");
  Progression(platform::ProgressionStatus::Completed);
}

void CutscenePlayOnOff::NoCutSceneRewardedVideo() {
  if (auto* p = RewardedVideoNotAvailable.get()) p->SetActive(true);
  // The offer stays open beneath, and time stays stopped until RwdVideoNotAvail_Nobtn closes both.
  eng::Time::SetTimeScale(0.0f);
}

void CutscenePlayOnOff::RwdVideoNotAvail_Nobtn() {
  FbAnalytics::Send("CS_RwdVideoNotAvail_Ok_btn_Click");
  if (auto* p = RewardedVideoNotAvailable.get()) p->SetActive(false);
  // The offer goes with it: the video plays on with nothing over it.
  if (auto* p = SkipRewardedPanel.get()) p->SetActive(false);
  eng::Time::SetTimeScale(1.0f);
  if (auto* v = PlayPauseVideo::Instance.get()) v->PlayVideo();
}
