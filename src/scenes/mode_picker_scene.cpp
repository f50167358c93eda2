// The "ModePicker" scene: the ad-unlocked mode picker, one button per game mode, with its
// no-video popup and timed loading overlay. Built from content/ui/mode_picker.json; the
// per-mode settings (videos to unlock, place, open from the start) are this scene's content.

#include <string>

#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "frontend/mode_picker.h"
#include "scenes/scene_list.h"

namespace {

struct ModeButtonSetting {
  GameMode mode;
  int totalAdsToUnlock;
  int modePlaceNumber;
  bool isUnlocked;
};

// Plaza is open from the start and comes first; the others open after their videos.
constexpr ModeButtonSetting kModeButtons[] = {
    {GameMode::ProMode, 2, 1, false},           {GameMode::PlazaMode, 1, 0, true},
    {GameMode::ClassicMode, 1, 2, false},       {GameMode::CraneMode, 2, 3, false},
    {GameMode::TrickyParkingMode, 3, 4, false}, {GameMode::TrafficJamMode, 1, 5, false},
};

constexpr int kBackScene = 3;  // mode selection, the screen it sits beside

// The mode's icon (content/sprites).
const char* IconOf(GameMode m) {
  switch (m) {
    case GameMode::ProMode:
      return "mode_pro_plaza";
    case GameMode::PlazaMode:
      return "mode_plaza";
    case GameMode::ClassicMode:
      return "mode_classic";
    case GameMode::CraneMode:
      return "mode_crane";
    case GameMode::TrickyParkingMode:
      return "mode_tricky";
    case GameMode::TrafficJamMode:
      return "mode_puzzle";
    default:
      return "";
  }
}

}  // namespace

void scenes::BuildModePickerScene(eng::Scene& scene) {
  std::string error;
  auto layout = eng::LoadUiLayout("mode_picker", &error);
  if (layout)
    error = layout->Require(
        {"ModesParent", "AdNotAvailable", "Loading", "Loading/LoadingBar", "Loading/LoadingText"},
        {"ModeButton/ModeHeader", "ModeButton/Lock", "ModeButton/Lock/TotalAds",
         "ModeButton/Lock/WatchedAds"});
  if (!layout || !error.empty()) {
    eng::BuildLayoutErrorPanel(nullptr, error);
    return;
  }
  // Everything is wired before the screen wakes: build it under an inactive holder.
  eng::GameObject* holder = scene.CreateObject("ModeSelection");
  holder->SetActive(false);
  eng::GameObject* canvas = layout->Build(holder);
  eng::GameObject* parent = eng::FindWidget(canvas, "ModesParent");

  for (const ModeButtonSetting& s : kModeButtons) {
    eng::GameObject* go = layout->Instantiate("ModeButton", parent);
    go->name = std::string(GameModeName(s.mode));
    auto* c = go->AddComponent<CheckModeStatus>();
    c->gameMode = s.mode;
    c->totalAdsToUnlock = s.totalAdsToUnlock;
    c->modePlaceNumber = s.modePlaceNumber;
    c->isUnlocked = s.isUnlocked;
    c->button = go->GetComponent<eng::Button>();
    c->modeHeader = eng::FindWidget<eng::Text>(go, "ModeHeader");
    if (auto* icon = eng::FindWidget<eng::Image>(go, "Art/Icon")) icon->sprite = IconOf(s.mode);
    c->lockImage = eng::FindWidget(go, "Lock");
    c->totalAdsText = eng::FindWidget<eng::Text>(go, "Lock/TotalAds");
    c->watchedAdsText = eng::FindWidget<eng::Text>(go, "Lock/WatchedAds");
  }

  eng::GameObject* loadingGo = eng::FindWidget(canvas, "Loading");
  auto* loading = loadingGo->AddComponent<NewFakeLoadng>();
  loading->sceneIndex = kBackScene;
  loading->loadingBar = eng::FindWidget<eng::Image>(loadingGo, "LoadingBar");
  loading->loadingText = eng::FindWidget<eng::Text>(loadingGo, "LoadingText");
  loading->loadingFillTime = loading->loadSceneTime;
  loading->loadingTips = {
      "Reverse into a bay slowly: small steering moves go a long way",
      "Watch the clock: every task of a level counts against it",
      "Each contact costs health, so give the other cars room",
      "Crane levels: bring the arm within reach of its target",
  };

  auto* mgr = holder->AddComponent<ModeSelectionManager>();
  mgr->gameModesParent = parent;
  mgr->adNotAvaiablePanel = eng::FindWidget(canvas, "AdNotAvailable");
  mgr->loading = loading;

  eng::OpBinder(layout->file())
      .Bind("ModeButton", [] {})  // each mode button's own component sets its click
      .Bind("BackButtonClick", [mgr] { mgr->BackButtonClick(); })
      .Bind("CloseAdNotAvailablePanel", [mgr] { mgr->CloseAdNotAvailablePanel(); })
      .Apply(canvas);
  holder->SetActive(true);
}
