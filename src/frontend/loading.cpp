#include "frontend/loading.h"

#include <algorithm>

#include "engine/fresh_run.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/ui_layout.h"
#include "services/veldrin_ads_helper_class.h"
#include "state/quillon_data_manager.h"

int LoadingRecord::lastRequestedScene = -1;
int LoadingRecord::lastProgressScene = -1;
std::vector<LoadingRecord::Sample> LoadingRecord::lastProgress;

void LoadingRecord::Requested(int sceneIndex) {
  lastRequestedScene = sceneIndex;
}

namespace {
const eng::FreshRun reset_([] {
  LoadingRecord::lastRequestedScene = -1;
  LoadingRecord::lastProgressScene = -1;
  LoadingRecord::lastProgress.clear();
});

// The bar reads "built" at 0.9, the load's own mark for a scene waiting to be activated.
constexpr float kBuilt = 0.9f;
}  // namespace

// --- Loading ---

void Loading::Awake() {
  instance.Register(this);
}

void Loading::OnDisable() {
  // Hidden while its load was held for the bar (its routine ends with it): the load goes on to
  // its scene rather than waiting for ever, and the next LoadScene starts afresh.
  if (op_ && !op_->isDone) op_->allowSceneActivation = true;
  op_.reset();
}

bool Loading::LoadScene(int sceneIndex) {
  LoadingRecord::Requested(sceneIndex);
  if (!eng::SceneManager::IsRegistered(sceneIndex)) {
    eng::Log::Warn("[Loading] scene {} is not in this build: staying on this screen", sceneIndex);
    return false;
  }
  if (op_) return true;  // one load at a time; a second tap changes nothing
  // The routine needs a live object: a loader whose overlay is hidden shows itself.
  if (!gameObject()->activeInHierarchy()) gameObject()->SetActive(true);
  if (auto* s = progressSlider.get()) s->SetValueWithoutNotify(0.0f);
  if (auto* ui = LoaderUI.get()) ui->SetActive(true);
  op_ = eng::SceneManager::LoadSceneAsync(sceneIndex);
  if (!op_) return false;
  op_->allowSceneActivation = false;
  LoadingRecord::lastProgressScene = sceneIndex;
  LoadingRecord::lastProgress.clear();
  StartRoutine(Run(op_));
  return true;
}

eng::Routine Loading::Run(std::shared_ptr<eng::AsyncOperation> op) {
  float shown = 0.0f;
  for (;;) {
    co_await eng::NextFrame();
    // Real time, so that a load asked for while the game is frozen still moves.
    const float step = std::max(0.0f, eng::Time::unscaledDeltaTime());
    shown += std::clamp(op->progress - shown, -step, step);
    if (shown >= kBuilt) {
      if (auto* s = progressSlider.get()) s->SetValueWithoutNotify(1.0f);
      LoadingRecord::lastProgress.push_back({1.0f, op->progress});
      op->allowSceneActivation = true;
      break;
    }
    if (auto* s = progressSlider.get()) s->SetValueWithoutNotify(shown);
    LoadingRecord::lastProgress.push_back({shown, op->progress});
  }
  // The scene activates at the end of a frame and takes this overlay with the old scene.
  co_await op;
}

// --- FakeLoading ---

void FakeLoading::OnEnable() {
  elapsed_ = 0.0f;
  filling_ = true;
  if (auto* s = LoadingSlider.get()) s->SetValueWithoutNotify(0.0f);
  Invoke("MrectAd", 0.5f, [this] { MrectAd(); });
  StartRoutine(Flow());
}

void FakeLoading::OnDisable() {
  CancelInvoke("MrectAd");
  VeldrinAdsHelperClass::HideRectBanner();
  VeldrinAdsHelperClass::ShowBanner();
}

void FakeLoading::Update() {
  if (!filling_) return;
  elapsed_ += eng::Time::deltaTime();
  const float v = slidingTime > 0.0f ? std::min(1.0f, elapsed_ / slidingTime) : 1.0f;
  if (auto* s = LoadingSlider.get()) s->SetValueWithoutNotify(v);
  if (v >= 1.0f) filling_ = false;
}

eng::Routine FakeLoading::Flow() {
  if (!nextSceneLoad) co_return;
  co_await eng::WaitForSeconds(std::max(0.0f, slidingTime));
  LoadNextScene();
}

void FakeLoading::LoadNextScene() {
  eng::Log::Info("[FakeLoading] loading scene {}", sceneIndex);
  if (auto* l = loader.get()) {
    if (!l->LoadScene(sceneIndex)) gameObject()->SetActive(false);
    return;
  }
  LoadingRecord::Requested(sceneIndex);
  if (!eng::SceneManager::IsRegistered(sceneIndex)) {
    eng::Log::Warn("[FakeLoading] scene {} is not in this build: staying on this screen",
                   sceneIndex);
    gameObject()->SetActive(false);
    return;
  }
  eng::SceneManager::LoadSceneAsync(sceneIndex);
}

void FakeLoading::MrectAd() {
  if (!QuillonDataManager::Instance.get() || !ShowRectBanner) return;
  const ServerGameData& d = QuillonDataManager::Data();
  if (d.ShowMrectAdOnLoading != 1) return;
  if (d.ShowDoublebanner != 1) VeldrinAdsHelperClass::HideBanner();
  VeldrinAdsHelperClass::ShowRectBanner();
}

FakeLoading* WireLoadingOverlay(eng::GameObject* overlay) {
  auto* loader = overlay->AddComponent<Loading>();
  loader->LoaderUI = eng::FindWidget(overlay, "LoaderUI");
  loader->progressSlider = eng::FindWidget<eng::Slider>(overlay, "ProgressSlider");
  auto* fake = overlay->AddComponent<FakeLoading>();
  fake->LoadingSlider = eng::FindWidget<eng::Slider>(overlay, "LoadingSlider");
  fake->ShowRectBanner = true;
  fake->loader = loader;
  return fake;
}
