// Scene 1 "Cutscene": the intro video with its skip offer and the loading overlay that takes
// the player to the main menu, from content/ui/cutscene.json.

#include <string>

#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "engine/video.h"
#include "frontend/cutscene.h"
#include "scenes/scene_list.h"

// Builds the whole screen under one holder that stays inactive until the last line, so the video,
// the loader and the skip logic have their fields and button handlers before they wake. The layout
// is loaded and checked first; if that fails, only an error panel appears and no holder is
// created. After that, button presses go through the binder to CutscenePlayOnOff, which reaches
// the loading overlay through its Loader field.
void scenes::BuildCutscene(eng::Scene& scene) {
  std::string error;
  auto layout = eng::LoadUiLayout("cutscene", &error);
  if (layout)
    error = layout->Require({"Video", "SkipButtonFunction", "SkipButtonFunction/RewardAdTimer_Text",
                             "SkipButtonFunction/SkipReady", "SkipRewardedPanel",
                             "RewardedVideoNotAvailable", "Loader", "Loader/LoadingSlider"});
  if (!layout || !error.empty()) {
    eng::BuildLayoutErrorPanel(nullptr, error);
    return;
  }
  eng::GameObject* holder = scene.CreateObject("Cutscene");
  holder->SetActive(false);
  eng::GameObject* canvas = layout->Build(holder);

  eng::GameObject* videoGo = eng::FindWidget(canvas, "Video");
  auto* video = videoGo->AddComponent<eng::VideoPlayer>();
  video->clipName = "intro";
  video->length = 65.0;
  // Set while the holder is still inactive, together with the clip name, so both are in place when
  // the player wakes.
  video->playOnAwake = true;
  videoGo->AddComponent<PlayPauseVideo>();

  eng::GameObject* loaderGo = eng::FindWidget(canvas, "Loader");
  // Made before the skip logic, which needs the pointer to it.
  auto* loader = loaderGo->AddComponent<CutsceneLoader>();
  loader->LoadingSlider = eng::FindWidget<eng::Slider>(loaderGo, "LoadingSlider");

  auto* cs = holder->AddComponent<CutscenePlayOnOff>();
  cs->Loader = loader;
  cs->SkipButton = eng::FindWidget(canvas, "SkipButtonFunction");
  cs->SkipRewardedPanel = eng::FindWidget(canvas, "SkipRewardedPanel");
  cs->RewardedVideoNotAvailable = eng::FindWidget(canvas, "RewardedVideoNotAvailable");
  cs->RewardAdTimer_Text = eng::FindWidget<eng::Text>(canvas, "RewardAdTimer_Text");

  eng::OpBinder(layout->file())
      .Bind("SkipButtonFunction", [cs] { cs->SkipButtonFunction(); })
      .Bind("RwdSkipBtn_Yes", [cs] { cs->RwdSkipBtn_Yes(); })
      .Bind("RwdSkipBtn_No", [cs] { cs->RwdSkipBtn_No(); })
      .Bind("RwdVideoNotAvail_Nobtn", [cs] { cs->RwdVideoNotAvail_Nobtn(); })
      .Apply(canvas);
  // Has to stay last: whatever is wired after this would come too late for the components'
  // wake-up.
  holder->SetActive(true);
}
