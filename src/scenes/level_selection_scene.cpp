// The level-selection scene: the chosen mode's level buttons (content/ui/level_selection.json,
// fifty made from its LevelButton template, "Level_1" to "Level_50"), the rewarded-play offer
// and the loading overlay.

#include <charconv>
#include <string>

#include "engine/audio.h"
#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "frontend/level_selection.h"
#include "scenes/scene_list.h"

// Loads the level-selection layout, checks that it has the widgets used here, and builds its
// canvas under an inactive holder. The level buttons are stamped from a template, the screen and
// loading components receive their widgets, and the layout's operation names are then bound to the
// screen's methods on the finished canvas. Switching the holder on comes last, so the screen
// starts with its references in place.
void scenes::BuildLevelSelection(eng::Scene& scene) {
  std::string error;
  auto layout = eng::LoadUiLayout("level_selection", &error);
  if (layout)
    error = layout->Require({"LevelRow", "RewardedPanel", "RewardedVideoNotAvailable", "NativeAd",
                             "Loading", "Loading/LoadingBar", "Loading/LoadingText"},
                            {"LevelButton", "LevelButton/Lock", "LevelButton/Number",
                             "LevelButton/Lock2", "LevelButton/Open"});
  // A failed load leaves `layout` null and a missing widget leaves `error` filled. Either way the
  // scene gets just the error panel, and the code below can use the required widgets without null
  // checks.
  if (!layout || !error.empty()) {
    eng::BuildLayoutErrorPanel(nullptr, error);
    return;
  }
  eng::GameObject* listener = scene.CreateObject("AudioListener");
  auto* ears = listener->AddComponent<eng::AudioListener>();
  ears->SetEnabled(false);  // the screen switches it on when it opens

  eng::GameObject* holder = scene.CreateObject("LevelSelection");
  holder->SetActive(false);
  eng::GameObject* canvas = layout->Build(holder);
  eng::GameObject* row = eng::FindWidget(canvas, "LevelRow");
  auto* ls = holder->AddComponent<LevelSelectionScreen>();
  for (int i = 0; i < LevelSelectionScreen::kButtons; ++i) {
    eng::GameObject* b = layout->Instantiate("LevelButton", row);
    b->name = "Level_" + std::to_string(i + 1);
    if (auto* n = eng::FindWidget<eng::Text>(b, "Number")) n->text = std::to_string(i + 1);
    // The name and number count from 1 but the operation from 0: i = 4 gives "Level_5", the text
    // "5" and "Play:4".
    if (auto* btn = b->GetComponent<eng::Button>()) btn->operation = "Play:" + std::to_string(i);
  }
  ls->content = row;
  ls->RewardedPanel = eng::FindWidget(canvas, "RewardedPanel");
  ls->RewardedVideoNotAvailable = eng::FindWidget(canvas, "RewardedVideoNotAvailable");
  ls->nativeAd = eng::FindWidget(canvas, "NativeAd");
  ls->audioListener = ears;

  eng::GameObject* loadingGo = eng::FindWidget(canvas, "Loading");
  auto* loading = loadingGo->AddComponent<NewFakeLoadng>();
  loading->loadingBar = eng::FindWidget<eng::Image>(loadingGo, "LoadingBar");
  loading->loadingText = eng::FindWidget<eng::Text>(loadingGo, "LoadingText");
  loading->loadingTips = {"Park inside the lines: the bay counts only a car that is fully in",
                          "A locked level can be played once after a video"};
  ls->loadingScreen = loading;

  eng::OpBinder(layout->file())
      .BindArg("Play",
               [ls](const std::string& arg) {
                 // from_chars leaves its output alone when it fails, so text that does not start
                 // with a number passes -1 to Play, while "Play:4" passes 4.
                 int i = -1;
                 std::from_chars(arg.data(), arg.data() + arg.size(), i);
                 ls->Play(i);
               })
      .Bind("Back", [ls] { ls->Back(); })
      .Bind("ShowRewardedPanel", [ls] { ls->ShowRewardedPanel(); })
      .Bind("RewardedYesBtn", [ls] { ls->RewardedYesBtn(); })
      .Bind("RewardedNoBtn", [ls] { ls->RewardedNoBtn(); })
      .Bind("NoRwdavailable", [ls] { ls->NoRwdavailable(); })
      .Apply(canvas);
  holder->SetActive(true);
}
