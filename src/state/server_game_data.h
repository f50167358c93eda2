#pragma once
// The remote game configuration: nearly every switch, count and pause that shapes the game's
// flow, its ad placements and its reward offers. The live record is
// QuillonDataManager::Instance->_ServerGameData; read a field at the moment it is needed, never
// copy the record, so a value that arrives later takes effect at the next read.
//
// Every field is listed once in the field table (server_game_data.cpp) with its JSON member
// name, its kind and its built-in value; a record made with no remote text has exactly those.
// Switch fields ("OnOff", "_Int", "Show...") are on when they equal 1.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ServerGameData;

enum class RemoteFieldKind { Int, Float, Text };

struct RemoteField {
  std::string_view name;
  RemoteFieldKind kind;
  int32_t ServerGameData::*i = nullptr;
  float ServerGameData::*f = nullptr;
  std::string ServerGameData::*s = nullptr;
  double builtIn = 0.0;  // Int and Float
  std::string_view builtInText;
};

class ServerGameData {
 public:
  // Holds the built-in values.
  ServerGameData();

  // The one text field (first, so the record has no padding between members).
  std::string AdLoadingText;  // no part of the game reads it

  // Scene flow.
  int32_t MCS_OnOff;      // 1: the consent scene loads "Cutscene" next, else "MainMenu"
  int32_t Play_DL;        // 1: the first Play of a fresh install goes straight into gameplay
  int32_t ST_Play_DL;     // 1: every later Play goes straight into gameplay
  int32_t VS_Skip_Plaza;  // 1: Plaza mode leads to vehicle selection; else straight to levels
  int32_t VS_Skip_ProPlaza;
  int32_t VS_Skip_Crane;
  int32_t VS_Skip_Classic;
  int32_t VS_Skip_Tricky;

  // Cutscene.
  int32_t MCS_Skip_RewardAdTimer;  // seconds on the rewarded-skip timer
  int32_t MCS_Skip_Simple;         // not 0: a plain skip without the rewarded timer
  int32_t MCS_Skip_Int;            // 1: a plain skip is preceded by an interstitial
  int32_t MCS_Int;                 // 1: an interstitial when the cutscene ends

  // Rewarded ads needed to unlock a thing (0 for a mode: open from the start).
  int32_t ProM_RewardAdQty;
  int32_t PM_RewardAdQty;
  int32_t ClassicM_RewardAdQty;
  int32_t CM_RewardAdQty;
  int32_t TrickyM_RewardAdQty;
  int32_t TrafficJamM_RewardAdQty;
  int32_t CNM_RewardAdQty;
  int32_t CRM_RewardAdQty;
  int32_t CTM_RewardAdQty;
  int32_t RwdCar_MM_From_CS_RewardAdQty;
  int32_t RwdCar_MM_From_H_RewardAdQty;
  int32_t RwdCar1_GP_Plaza_RewardAdQty;
  int32_t RwdCar2_GP_Plaza_RewardAdQty;
  int32_t RwdCar1_GP_ProPlaza_RewardAdQty;
  int32_t RwdCar2_GP_ProPlaza_RewardAdQty;
  int32_t RwdCar1_GP_Classic_RewardAdQty;
  int32_t RwdCar2_GP_Classic_RewardAdQty;
  int32_t RwdCar1_GP_Tricky_RewardAdQty;
  int32_t RwdCar2_GP_Tricky_RewardAdQty;
  int32_t GM_QRV;  // ads for the unlimited-health offer

  // Offer panels.
  int32_t RwdCar_MM_From_CS_PanelOnOff;
  int32_t RwdCar_MM_From_H_PanelOnOff;
  int32_t RwdCar1_GP_Plaza_PanelOnOff;
  int32_t RwdCar2_GP_Plaza_PanelOnOff;
  int32_t RwdCar1_GP_ProPlaza_PanelOnOff;
  int32_t RwdCar2_GP_ProPlaza_PanelOnOff;
  int32_t RwdCar1_GP_Classic_PanelOnOff;
  int32_t RwdCar2_GP_Classic_PanelOnOff;
  int32_t RwdCar1_GP_Tricky_PanelOnOff;
  int32_t RwdCar2_GP_Tricky_PanelOnOff;
  int32_t GM_Panel;
  int32_t EditProfilePanel_OnOff;
  int32_t ShowRevivePanel;
  int32_t CP_OnOff;

  // Interstitial placements (each also needs IntAdsOffDuringTest = 1 and a loaded ad).
  int32_t IntAdsOffDuringTest;  // master switch
  float TimeOfIntAdLoading;     // seconds the follow-up waits; the ad-loading panel's length
  int32_t AppOpen_Ad;
  int32_t MMP_Int;
  int32_t ExitPanel_Int;
  int32_t MS_Int;
  int32_t SelectVehicle_Int;
  int32_t LS_Int;
  int32_t LvlComplete_Int;
  int32_t DepthLevel;  // first levels without the level-complete interstitial
  int32_t LevelCompleteNextBtn_Int;
  int32_t LvlEndRestartBtn_Int;
  int32_t LvlFail_Int;
  int32_t TM_HomeBtn_Int;
  int32_t TM_RestartBtn_Int;
  int32_t TM_PauseBtn_Int;
  int32_t TDReturnBtn_Int;

  // Banners and rectangle ads.
  int32_t ShowBanner;
  int32_t RectBanner_OnOff;
  int32_t ShowDoublebanner;  // 1: the banner stays while a rectangle ad shows
  int32_t RectChangeIntoTbanner;
  int32_t ShowMrectAdOnLoading;
  int32_t ShowMrectAdOnAdLoading;
  int32_t IsShowNativeAd;  // no part of the game reads it

  // Gameplay tuning.
  int32_t NOH;         // collision health loss is divided by this when it lies in 1 to 100
  int32_t BossLvlNOH;  // the same for boss levels
  float RPBCH;         // health fraction lost on hitting a pedestrian (used in 0.1 to 1.0)
  int32_t PM_TS;
  int32_t PPM_TS;
  int32_t RadmCarS_CM;
  int32_t RadmCarS_PM;
  int32_t RadmCarS_PPM;
  int32_t RadmCarS_ClassicM;
  int32_t RadmCarS_TPM;
  int32_t Lykan_Hyper_Maxspeed;
  int32_t Lambrghni_avntador_Maxspeed;
  int32_t Lamborghini_Maxspeed;
  int32_t Pugani_Huayra_Maxspeed;
  int32_t La_Ferrari_Maxspeed;
  int32_t Cmero_Maxspeed;
  float ObjPanel_Close;  // seconds until the objective panel closes itself; 0 keeps it open
  float DriveTime;       // length of a test drive
  int32_t TestDriveCar_2;
  int32_t TestDriveCar_3;
  int32_t TestDriveCar_4;
  int32_t TestDriveCar_5;
  int32_t TestDriveCar_6;
  int32_t TestDriveCar_7;
  int32_t TestDriveCar_8;
  int32_t TestDriveCar_9;
  int32_t TestDriveCar_10;
  int32_t TestDriveCar_11;
  int32_t TestDriveCar_12;

  // Mode button order (sibling positions).
  int32_t ProModeOrder;
  int32_t TrafficJamModeOrder;
  int32_t PlazaModeOrder;
  int32_t CraneModeOrder;
  int32_t TrickyModeOrder;
  int32_t ClassicModeOrder;
  int32_t C_NormalModeOrder;
  int32_t C_RushModeOrder;
  int32_t C_TrafficJamModeOrder;

  // Rating prompt.
  int32_t ShowRateUsPanel;
  int32_t LevelNoForRateUs;
  int32_t Nt_LevelForShowRateUs;
  int32_t NoOfStarsForRateusCall;

  bool operator==(const ServerGameData&) const = default;

  // The field table, in member order.
  static std::span<const RemoteField> Fields();
  static const RemoteField* FindField(std::string_view name);

  // The record as one JSON object, members in table order.
  std::string ToJson() const;
  // A field's value as text ("6", "4.0", the text itself); empty for an unknown field.
  std::string ValueText(std::string_view field) const;

  struct ParseResult {
    bool ok = false;                    // the text was a JSON object and `out` now holds it
    std::string error;                  // why the text was refused (when not ok)
    std::vector<std::string> problems;  // members that kept their current value, one line each
  };
  // Parses a remote text into `out`: members the text lacks take the built-in value, members
  // the record does not have are ignored, a member of the wrong kind (or out of range) keeps
  // the value it has in `current`. A text that is not a JSON object, or longer than
  // kMaxTextBytes, or nested deeper than util::kMaxJsonDepth, leaves `out` untouched and
  // returns !ok. Never throws.
  static constexpr size_t kMaxTextBytes = 1 << 20;
  // At most this many problems are listed; one more line counts the rest.
  static constexpr size_t kMaxProblems = 20;
  static ParseResult Parse(std::string_view text, const ServerGameData& current,
                           ServerGameData& out);
};
