// The driving HUD's other buttons, played on the real game: each script presses a button by the
// name it routes through btnEvent ("press NAME") or calls a HUD operation by its name ("op
// NAME"), as a screen that is not in this HUD yet (coins, profile, gadgets) would. A panel that
// this HUD does not have leaves the HUD as it is.
#include <gtest/gtest.h>

#include <string>

#include "app/play/play_api.h"
#include "app/wiring.h"
#include "driving/ui_manager.h"
#include "engine/play_verbs.h"

namespace {

std::string Press(play::Context& ctx, const play::Line& l) {
  if (l.args.size() != 1) return play::Usage(l);
  if (!ctx.engine) return "no game is running";
  auto* ui = driving::UIManager::Instance.get();
  if (!ui) return "no driving HUD";
  ui->btnEvent(l.args[0]);
  return {};
}

std::string CallHudOp(play::Context& ctx, const play::Line& l) {
  if (l.args.size() != 1) return play::Usage(l);
  if (!ctx.engine) return "no game is running";
  auto* ui = driving::UIManager::Instance.get();
  if (!ui) return "no driving HUD";
  return ui->CallOp(l.args[0]) ? std::string() : "the HUD has no operation " + l.args[0];
}

std::string RunHud(const std::string& script) {
  play::VerbTable verbs = app::GameVerbs();
  verbs.Add("press", &Press, "NAME");
  verbs.Add("op", &CallHudOp, "NAME");
  std::string out;
  play::RunScriptText(script, std::string(TIGHTSPOT_TEST_DIR) + "/play", "", &out, &verbs);
  return out;
}

constexpr const char* kStart = R"(fresh
ads interstitial none
select plaza 0
launch GamePlay
wait 0.5
expect panel 0
)";

TEST(GameplayHudButtons, TheCoinRewardAddsExactly500AndNoVideoLeavesTheCoins) {
  const std::string out = RunHud(std::string(kStart) + R"(ads rewarded ready
press RewardedYes
wait 8
expect pref Coins 500
expect panel 15
press RewardedYes
wait 8
expect pref Coins 1000
ads rewarded none
press RewardedYes
wait 8
expect pref Coins 1000
expect panel 15
)");
  EXPECT_NE(out.find("0 failed"), std::string::npos) << out;
}

TEST(GameplayHudButtons, PanelsOfScreensNotBuiltLeaveTheHudAsItIs) {
  const std::string out = RunHud(std::string(kStart) + R"(press GetCoins
expect panel 0
press NosLock
expect panel 0
press CamLock
expect panel 0
op UnlockCar_btnFun_InUIManager
op UnlockCarPanel_Close_InUIManager
op UnlockCarPanel_Close_RwdVideoNotAvailable
expect panel 0
press UnlockGdgtPanelOff
expect panel 0
expect event GM_Panel_Close
press RateUs
expect pref rateus 1
op PlayHorn
op SwitchPoliceLights
op CPLink
expect panel 0
)");
  EXPECT_NE(out.find("0 failed"), std::string::npos) << out;
}

TEST(GameplayHudButtons, RespawnMovesTheVehicleAsideAtItsHeight) {
  const std::string out = RunHud(R"(fresh
ads interstitial none
select classic 2
launch 8
wait 1
expect near DockTruck 3 -125 0.05
op RespawnVehicle
expect near DockTruck 2.3 -124.3 0.05
)");
  EXPECT_NE(out.find("0 failed"), std::string::npos) << out;
}

TEST(GameplayHudButtons, SkipLevelAfterItsVideoPlaysTheNextLevelWithoutOpeningIt) {
  const std::string out = RunHud(std::string(kStart) + R"(ads rewarded ready
press RewardedPanelClose
expect panel 3
click SkipLevel
wait 16
expect scene GamePlay
expect event plaza_L2_Started
expect pref Mission_2_Levels 0
)");
  EXPECT_NE(out.find("0 failed"), std::string::npos) << out;
}

TEST(GameplayHudButtons, SkipLevelWithoutAVideoStaysOnTheFailPanel) {
  const std::string out = RunHud(std::string(kStart) + R"(ads rewarded none
press RewardedPanelClose
click SkipLevel
wait 10
expect panel 3
expect no-event plaza_L2_Started
)");
  EXPECT_NE(out.find("0 failed"), std::string::npos) << out;
}

TEST(GameplayHudButtons, NextModeTakesPlazaToTheFirstClassicLevel) {
  const std::string out = RunHud(std::string(kStart) + R"(pref bossMode int 1
press NextMode
expect event plaza_L1_Next_btn_click
expect pref ClassicMode 1
expect pref bossMode 0
wait 8
expect scene Classic
expect event DSM_L1_Started
)");
  EXPECT_NE(out.find("0 failed"), std::string::npos) << out;
}

// The rate-us prompt comes over the completion panel; its "Later" and "No" go back to that
// panel and take the prompt away.
TEST(GameplayHudButtons, TheRateUsPromptsButtonsReturnToTheCompletionPanel) {
  for (const char* button : {"Later", "RateUsNo"}) {
    const std::string out = RunHud(std::string(R"(fresh
ads interstitial none
remote {"ShowRateUsPanel": 1, "LevelNoForRateUs": 1}
levels fixtures/gameplay_quick.json
select crane 0
launch GamePlay
wait 0.5
slide craneSlider -1
wait 12
expect active RateUsPanel
expect pref rateus 0
click )") + button + R"(
expect panel 2
expect inactive RateUsPanel
expect pref rateus 0
)");
    EXPECT_NE(out.find("0 failed"), std::string::npos) << button << "\n" << out;
  }
}

}  // namespace
