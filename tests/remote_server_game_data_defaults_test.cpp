// The remote record's built-in values, every field against the reference list: a record made
// with no remote text holds exactly these (a wrong default, or a misspelt member name that the
// remote text could never set, shows up here).
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "state/server_game_data.h"

namespace {

struct Default {
  std::string_view field;
  std::string_view value;  // as ValueText writes it
};

TEST(ServerGameDataDefaults, EveryFieldHoldsItsReferenceValue) {
  const Default kReference[] = {
      {"MCS_OnOff", "1"},
      {"Play_DL", "0"},
      {"ST_Play_DL", "0"},
      {"VS_Skip_Plaza", "1"},
      {"VS_Skip_ProPlaza", "1"},
      {"VS_Skip_Crane", "1"},
      {"VS_Skip_Classic", "1"},
      {"VS_Skip_Tricky", "1"},
      {"MCS_Skip_RewardAdTimer", "7"},
      {"MCS_Skip_Simple", "0"},
      {"MCS_Skip_Int", "0"},
      {"MCS_Int", "1"},
      {"ProM_RewardAdQty", "0"},
      {"PM_RewardAdQty", "1"},
      {"ClassicM_RewardAdQty", "1"},
      {"CM_RewardAdQty", "1"},
      {"TrickyM_RewardAdQty", "1"},
      {"TrafficJamM_RewardAdQty", "1"},
      {"CNM_RewardAdQty", "1"},
      {"CRM_RewardAdQty", "1"},
      {"CTM_RewardAdQty", "1"},
      {"RwdCar_MM_From_CS_RewardAdQty", "1"},
      {"RwdCar_MM_From_H_RewardAdQty", "1"},
      {"RwdCar1_GP_Plaza_RewardAdQty", "1"},
      {"RwdCar2_GP_Plaza_RewardAdQty", "1"},
      {"RwdCar1_GP_ProPlaza_RewardAdQty", "1"},
      {"RwdCar2_GP_ProPlaza_RewardAdQty", "1"},
      {"RwdCar1_GP_Classic_RewardAdQty", "1"},
      {"RwdCar2_GP_Classic_RewardAdQty", "1"},
      {"RwdCar1_GP_Tricky_RewardAdQty", "1"},
      {"RwdCar2_GP_Tricky_RewardAdQty", "1"},
      {"GM_QRV", "0"},
      {"RwdCar_MM_From_CS_PanelOnOff", "0"},
      {"RwdCar_MM_From_H_PanelOnOff", "1"},
      {"RwdCar1_GP_Plaza_PanelOnOff", "1"},
      {"RwdCar2_GP_Plaza_PanelOnOff", "1"},
      {"RwdCar1_GP_ProPlaza_PanelOnOff", "1"},
      {"RwdCar2_GP_ProPlaza_PanelOnOff", "1"},
      {"RwdCar1_GP_Classic_PanelOnOff", "1"},
      {"RwdCar2_GP_Classic_PanelOnOff", "1"},
      {"RwdCar1_GP_Tricky_PanelOnOff", "1"},
      {"RwdCar2_GP_Tricky_PanelOnOff", "1"},
      {"GM_Panel", "0"},
      {"EditProfilePanel_OnOff", "1"},
      {"ShowRevivePanel", "0"},
      {"CP_OnOff", "1"},
      {"IntAdsOffDuringTest", "1"},
      {"TimeOfIntAdLoading", "4.0"},
      {"AppOpen_Ad", "1"},
      {"MMP_Int", "1"},
      {"ExitPanel_Int", "0"},
      {"MS_Int", "1"},
      {"SelectVehicle_Int", "1"},
      {"LS_Int", "0"},
      {"LvlComplete_Int", "0"},
      {"DepthLevel", "0"},
      {"LevelCompleteNextBtn_Int", "0"},
      {"LvlEndRestartBtn_Int", "1"},
      {"LvlFail_Int", "1"},
      {"TM_HomeBtn_Int", "1"},
      {"TM_RestartBtn_Int", "1"},
      {"TM_PauseBtn_Int", "1"},
      {"TDReturnBtn_Int", "0"},
      {"ShowBanner", "0"},
      {"RectBanner_OnOff", "1"},
      {"ShowDoublebanner", "1"},
      {"RectChangeIntoTbanner", "0"},
      {"ShowMrectAdOnLoading", "0"},
      {"ShowMrectAdOnAdLoading", "0"},
      {"IsShowNativeAd", "1"},
      {"AdLoadingText", "A word from our Sponsor"},
      {"NOH", "6"},
      {"BossLvlNOH", "2"},
      {"RPBCH", "0.5"},
      {"PM_TS", "1"},
      {"PPM_TS", "1"},
      {"RadmCarS_CM", "1"},
      {"RadmCarS_PM", "1"},
      {"RadmCarS_PPM", "1"},
      {"RadmCarS_ClassicM", "1"},
      {"RadmCarS_TPM", "1"},
      {"Lykan_Hyper_Maxspeed", "110"},
      {"Lambrghni_avntador_Maxspeed", "100"},
      {"Lamborghini_Maxspeed", "80"},
      {"Pugani_Huayra_Maxspeed", "140"},
      {"La_Ferrari_Maxspeed", "200"},
      {"Cmero_Maxspeed", "240"},
      {"ObjPanel_Close", "0.0"},
      {"DriveTime", "60.0"},
      {"TestDriveCar_2", "1"},
      {"TestDriveCar_3", "1"},
      {"TestDriveCar_4", "1"},
      {"TestDriveCar_5", "1"},
      {"TestDriveCar_6", "1"},
      {"TestDriveCar_7", "1"},
      {"TestDriveCar_8", "1"},
      {"TestDriveCar_9", "1"},
      {"TestDriveCar_10", "1"},
      {"TestDriveCar_11", "1"},
      {"TestDriveCar_12", "1"},
      {"ProModeOrder", "1"},
      {"TrafficJamModeOrder", "2"},
      {"PlazaModeOrder", "3"},
      {"CraneModeOrder", "4"},
      {"TrickyModeOrder", "5"},
      {"ClassicModeOrder", "6"},
      {"C_NormalModeOrder", "1"},
      {"C_RushModeOrder", "2"},
      {"C_TrafficJamModeOrder", "3"},
      {"ShowRateUsPanel", "1"},
      {"LevelNoForRateUs", "1"},
      {"Nt_LevelForShowRateUs", "1"},
      {"NoOfStarsForRateusCall", "3"},
  };
  const ServerGameData d;
  std::set<std::string_view> listed;
  for (const Default& r : kReference) {
    EXPECT_TRUE(listed.insert(r.field).second) << "listed twice: " << r.field;
    ASSERT_NE(ServerGameData::FindField(r.field), nullptr) << "no member named " << r.field;
    EXPECT_EQ(d.ValueText(r.field), r.value) << r.field;
  }
  for (const RemoteField& f : ServerGameData::Fields())
    EXPECT_TRUE(listed.count(f.name)) << f.name << " has no reference value";
}

}  // namespace
