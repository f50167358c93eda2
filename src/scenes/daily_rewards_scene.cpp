// The "DailyRewards" scene: the reward calendar on a plain menu background, with the menu's
// open button, as the main menu carries it. Built from content/ui/daily_rewards.json.

#include <string>

#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "frontend/daily_rewards.h"
#include "scenes/daily_rewards_panel.h"
#include "scenes/particle_effects.h"
#include "scenes/particle_looks.h"
#include "scenes/scene_list.h"

// Builds the reward calendar under a holder the caller supplies and returns its manager, or null
// with the reason when the layout is refused. The caller must pass the holder inactive and
// activate it only after a successful return, because the manager's fields, its day list and the
// button handlers are filled in after the components are added. BuildDailyRewardsScene does this
// for the standalone scene and turns a refusal into an error panel.
DailyRewardsManager* scenes::BuildDailyRewardsPanel(eng::GameObject* holder, std::string* error,
                                                    eng::GameObject** built) {
  std::string err;
  auto layout = eng::LoadUiLayout("daily_rewards", &err);
  if (layout)
    err = layout->Require({"RewardsCanvas", "TimerText", "CoinsText", "CoinParticles", "Day_1",
                           "Day_2", "Day_3", "Day_4", "Day_5", "Day_6", "Day_7"},
                          {"DayTile/DayText", "DayTile/Icon", "DayTile/BottomBG",
                           "DayTile/AmountText", "DayTile/Tick", "DayTile/Shine", "DayTile/Claim"});
  if (!layout || !err.empty()) {
    // Both out parameters are optional. On this path the holder has received no canvas and no
    // manager, and built is left untouched.
    if (error) *error = err;
    return nullptr;
  }
  eng::GameObject* canvas = layout->Build(holder);
  if (built) *built = canvas;

  auto* mgr = holder->AddComponent<DailyRewardsManager>();
  mgr->rewardsCanvas = eng::FindWidget(canvas, "RewardsCanvas");
  mgr->timerTerxt = eng::FindWidget<eng::Text>(canvas, "TimerText");
  mgr->coinsText = eng::FindWidget<eng::Text>(canvas, "CoinsText");
  mgr->coinParticles = scenes::AddUiEffect(eng::FindWidget(canvas, "CoinParticles"),
                                           scenes::ParticleLook("CoinBurst"));
  // Tiles are named from 1 but stored from 0: i = 0 takes Day_1 and lands in daysList[0]. Require
  // above checks Day_1 to Day_7, so raising kDays past 7 needs more names there and in the layout.
  for (int i = 0; i < DailyRewardsManager::kDays; ++i) {
    eng::GameObject* tile = eng::FindWidget(canvas, "Day_" + std::to_string(i + 1));
    auto* day = tile->AddComponent<DayReward>();
    // The parts are searched within this tile, since the same names occur in each of the days.
    day->dayText = eng::FindWidget<eng::Text>(tile, "DayText");
    day->iconImage = eng::FindWidget<eng::Image>(tile, "Icon");
    day->bottomBG = eng::FindWidget<eng::Image>(tile, "BottomBG");
    day->amountText = eng::FindWidget<eng::Text>(tile, "AmountText");
    day->tickImage = eng::FindWidget(tile, "Tick");
    day->shine = eng::FindWidget(tile, "Shine");
    day->claimButton = eng::FindWidget<eng::Button>(tile, "Claim");
    mgr->daysList.emplace_back(day);
  }
  // The claim buttons get their listener when their day unlocks.
  eng::OpBinder(layout->file())
      .Bind("OnOpenButtonClick", [mgr] { mgr->OnOpenButtonClick(); })
      .Bind("OnCloseButtonClick", [mgr] { mgr->OnCloseButtonClick(); })
      .Bind("CollectReward", [] {})
      .Apply(canvas);
  return mgr;
}

void scenes::BuildDailyRewardsScene(eng::Scene& scene) {
  // The tiles and the manager are set up before the canvas wakes them: build it inactive.
  eng::GameObject* holder = scene.CreateObject("DailyRewards");
  // On a refused layout the holder stays inactive and empty, and the error panel is built without
  // a parent, so it does not depend on the holder being switched on.
  holder->SetActive(false);
  std::string error;
  if (!BuildDailyRewardsPanel(holder, &error)) {
    eng::BuildLayoutErrorPanel(nullptr, error);
    return;
  }
  holder->SetActive(true);
}
