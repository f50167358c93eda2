// The mode-selection scenes, both from content/ui/mode_selection.json: "ModeSelection" (3), the
// main modes, and "ClassicGroup" (5), the classic group's entries. The mode buttons are made
// from the ModeButton template, named after what they pass ("SelectMode:plaza", their lock
// overlay "SelectLockMode:plaza"), and placed by ModeOrder. Scene 3 also leads to the classic
// group and to the ad-unlocked mode picker (scene 103), the second mode screen beside it.
//
// Built in steps, so that a background load of it shows its progress.

#include <charconv>
#include <memory>
#include <string>

#include "driving/game_manager.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "frontend/loading.h"
#include "frontend/mode_selection.h"
#include "scenes/scene_list.h"
#include "state/reward_car_state.h"

namespace {

struct Built {
  std::shared_ptr<const eng::UiLayout> layout;
  eng::GameObject* holder = nullptr;
  eng::GameObject* canvas = nullptr;
  int scene = ModeSelectionScreen::kModeScene;
  std::vector<eng::GameObject*> buttons;  // by `modenum` - 1; null when not on this screen
};

constexpr const char* kLabels[ModeSelectionScreen::kModes] = {
    "PRO PLAZA", "CLASSIC",   "PLAZA",   "CRANE",      "TRICKY PARKING",
    "NORMAL",    "RUSH HOUR", "TRAFFIC", "TRAFFIC JAM"};

// The modes' icons (content/ui/sprites), in the order of the labels.
constexpr const char* kIcons[ModeSelectionScreen::kModes] = {
    "mode_pro_plaza", "mode_classic", "mode_plaza",   "mode_crane", "mode_tricky",
    "mode_normal",    "mode_rush",    "mode_traffic", "mode_puzzle"};

// The modes' pictures for the unlocked popup, by picture index.
constexpr glm::vec4 kPictures[ModeSelectionScreen::kModes] = {
    {0.86f, 0.45f, 0.2f, 1}, {0.3f, 0.55f, 0.86f, 1}, {0.35f, 0.7f, 0.4f, 1},
    {0.9f, 0.75f, 0.2f, 1},  {0.6f, 0.4f, 0.8f, 1},   {0.4f, 0.6f, 0.7f, 1},
    {0.8f, 0.35f, 0.35f, 1}, {0.5f, 0.5f, 0.55f, 1},  {0.95f, 0.55f, 0.2f, 1}};

// A whole decimal number, nothing else ("SwitchScene:5").
bool ParseIndex(const std::string& text, int* out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && p == end && !text.empty();
}

void MakeButtons(Built& b) {
  const bool classic = b.scene == ModeSelectionScreen::kClassicScene;
  eng::GameObject* grid = eng::FindWidget(b.canvas, classic ? "ClassicModes" : "MainModes");
  grid->SetActive(true);
  if (auto* other = eng::FindWidget(b.canvas, classic ? "MainModes" : "ClassicModes"))
    other->SetActive(false);
  b.buttons.assign(ModeSelectionScreen::kModes, nullptr);
  // In button order, so the grid starts in it before ModeOrder moves them.
  for (int place = 0; place < 6; ++place) {
    for (const ModeInfo& m : ModeSelectionScreen::Modes()) {
      if (m.classicGroup != classic || m.button != place) continue;
      eng::GameObject* go = b.layout->Instantiate("ModeButton", grid);
      const std::string arg(m.name);
      go->name = "SelectMode:" + arg;
      go->GetComponent<eng::Button>()->operation = go->name;
      eng::GameObject* lock = eng::FindWidget(go, "Lock");
      lock->name = "SelectLockMode:" + arg;
      lock->GetComponent<eng::Button>()->operation = lock->name;
      if (auto* t = eng::FindWidget<eng::Text>(go, "Label")) t->text = kLabels[m.modenum - 1];
      if (auto* icon = eng::FindWidget<eng::Image>(go, "Icon"))
        icon->sprite = kIcons[m.modenum - 1];
      b.buttons[static_cast<size_t>(m.modenum - 1)] = go;
    }
  }
  if (classic) {
    for (const char* n : {"SwitchScene:5", "SwitchScene:103"})
      if (auto* go = eng::FindWidget(b.canvas, n)) go->SetActive(false);
    if (auto* next = eng::FindWidget(b.canvas, "NextScene")) next->SetActive(true);
    if (auto* t = eng::FindWidget<eng::Text>(b.canvas, "Title")) t->text = "CLASSIC MODES";
  }
}

void WireScreen(const Built& b) {
  eng::GameObject* canvas = b.canvas;
  FakeLoading* fake = WireLoadingOverlay(eng::FindWidget(canvas, "Loading"));

  auto* screen = b.holder->AddComponent<ModeSelectionScreen>();
  screen->screenScene = b.scene;
  screen->loadingScreen = fake;
  screen->RewardedPanelPro = eng::FindWidget(canvas, "RewardedPanelPro");
  screen->NotRewardedPro = eng::FindWidget(canvas, "NotRewardedPro");
  screen->ModeIsUnlocked = eng::FindWidget(canvas, "ModeIsUnlocked");
  screen->ModeIsUnlocked_Text = eng::FindWidget<eng::Text>(canvas, "ModeIsUnlocked_Text");
  screen->RnderImage_Obj = eng::FindWidget<eng::Image>(canvas, "RnderImage_Obj");
  for (int i = 0; i < ModeSelectionScreen::kModes; ++i) {
    screen->RenderImages[static_cast<size_t>(i)] = kPictures[i];
    screen->RenderIcons[static_cast<size_t>(i)] = kIcons[i];
  }
  // Choosing Pro or Plaza: no reward car is to be handed back on a restart.
  screen->setRestartWithoutCar = [] { driving::GameManager::FPRestartC = true; };
  // The reward cars unlocked in this run by the pro-plaza and plaza offers.
  screen->gameplayAdCounts = [] {
    return std::pair<int, int>{RewardCarState::ProplazeAd_Count, RewardCarState::plazeAd_Count};
  };

  auto* order = b.holder->AddComponent<ModeOrder>();
  order->screenScene = b.scene;
  order->content = eng::FindWidget(
      canvas, b.scene == ModeSelectionScreen::kClassicScene ? "ClassicModes" : "MainModes");
  eng::Ref<eng::GameObject>* slots[ModeSelectionScreen::kModes] = {
      &order->ProPlaza, &order->Classic,       &order->Plaza,
      &order->Crane,    &order->TrickyPraking, &order->C_Normal,
      &order->C_Rush,   &order->C_Traffic,     &order->TrafficJam};

  // The screen's lists are in button order.
  const size_t count = b.scene == ModeSelectionScreen::kClassicScene ? 3 : 6;
  screen->modeButtons.resize(count);
  screen->Outof_RwdVideo_UnlockModeText.resize(count);
  screen->CountAd_Mode_Text.resize(count);
  for (const ModeInfo& m : ModeSelectionScreen::Modes()) {
    eng::GameObject* go = b.buttons[static_cast<size_t>(m.modenum - 1)];
    if (!go) continue;
    const auto place = static_cast<size_t>(m.button);
    screen->modeButtons[place] = go;
    screen->Outof_RwdVideo_UnlockModeText[place] = eng::FindWidget<eng::Text>(go, "Needed");
    screen->CountAd_Mode_Text[place] = eng::FindWidget<eng::Text>(go, "Watched");
    screen->lockImages[static_cast<size_t>(m.modenum - 1)] = eng::FindWidget(go, "LockImage");
    *slots[m.modenum - 1] = go;
  }

  eng::OpBinder(b.layout->file())
      .BindArg("SelectMode", [screen](const std::string& n) { screen->SelectMode(n); })
      .BindArg("SelectLockMode",
               [screen](const std::string& n) {
                 screen->SelectLockMode(n);
                 screen->LockProClick();
               })
      .Bind("RewardedYesbtn", [screen] { screen->RewardedYesbtn(); })
      .Bind("BackButton", [screen] { screen->BackButton(); })
      .Bind("NextScene", [screen] { screen->NextScene(); })
      .BindArg("SwitchScene",
               [screen, file = b.layout->file()](const std::string& arg) {
                 int index = 0;
                 if (ParseIndex(arg, &index)) {
                   screen->SwitchScene(index);
                 } else {
                   eng::Log::Error("{}: \"SwitchScene:{}\" does not name a scene index", file, arg);
                 }
               })
      .BindArg("Close",
               [canvas](const std::string& panel) {
                 if (auto* p = eng::FindWidget(canvas, panel)) p->SetActive(false);
               })
      .Apply(canvas);
}

void Build(eng::Scene& scene, int index) {
  std::string error;
  auto layout = eng::LoadUiLayout("mode_selection", &error);
  if (layout)
    error = layout->Require({"MainModes", "ClassicModes", "RewardedPanelPro", "NotRewardedPro",
                             "ModeIsUnlocked", "ModeIsUnlocked_Text", "RnderImage_Obj", "Loading",
                             "Loading/LoadingSlider", "Loading/LoaderUI", "Loading/ProgressSlider"},
                            {"ModeButton/Label", "ModeButton/Lock", "ModeButton/Lock/LockImage",
                             "ModeButton/Lock/Needed", "ModeButton/Lock/Watched"});
  if (!layout || !error.empty()) {
    eng::BuildLayoutErrorPanel(nullptr, error);
    return;
  }
  auto b = std::make_shared<Built>();
  b->layout = layout;
  b->scene = index;
  // Everything is wired before the screen wakes: build it under an inactive holder.
  b->holder = scene.CreateObject("ModeSelection");
  b->holder->SetActive(false);
  b->canvas = layout->Build(b->holder);
  scene.AddBuildStep([b](eng::Scene&) { MakeButtons(*b); });
  scene.AddBuildStep([b](eng::Scene&) { WireScreen(*b); });
  scene.AddBuildStep([b](eng::Scene&) { b->holder->SetActive(true); });
}

}  // namespace

void scenes::BuildModeSelection(eng::Scene& scene) {
  Build(scene, ModeSelectionScreen::kModeScene);
}

void scenes::BuildClassicGroup(eng::Scene& scene) {
  Build(scene, ModeSelectionScreen::kClassicScene);
}
