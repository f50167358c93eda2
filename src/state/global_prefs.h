#pragma once
// The preference key catalogue and the conventions every part of the game shares.
//
// Values: flags are integers (1 set; 0 or absent not set); a car is owned when "Car<index>"
// holds 3 (1 does not count); offers move through steps 0 nothing, 1 due, 2+ done; a level
// progress key holds the highest open level index, counted from 0. Keys built from a number
// append the decimal number without leading zeros ("Car0", "Car11").

#include <cstdint>
#include <string>
#include <string_view>

class GlobalPrefs {
 public:
  GlobalPrefs() = delete;

  static constexpr std::string_view UserConsent = "UserConsent";    // int: consent answered
  static constexpr std::string_view MusicVolume = "MusicVolume";    // float: 0 to 1
  static constexpr std::string_view SoundVolume = "SoundVolume";    // float: 0 to 1
  static constexpr std::string_view GameMode = "GameMode";          // int: a GameMode value
  static constexpr std::string_view CurrentLevel = "CurrentLevel";  // int: puzzle level, from 1

  // Catalogued but not read or written by the game (the coin balance, player name and avatar
  // live under "Coins", "playerName" and "avatarNumber").
  static constexpr std::string_view PlayerProfileOpened = "PlayerProfileOpened";
  static constexpr std::string_view PlayerName = "PlayerName";
  static constexpr std::string_view PlayerImageNo = "PlayerImageNo";
  static constexpr std::string_view PlayerCoins = "PlayerCoins";
  static constexpr std::string_view VehicleControlType = "VehicleControlType";
  static constexpr std::string_view TestDrive = "TestDrive";
  static constexpr std::string_view CurrentVehicle = "CurrentVehicle";
  static constexpr std::string_view lastSelectedVehicle = "LastVehicle";
  static constexpr std::string_view UnlockLevelNo = "LevelNo";
  static constexpr std::string_view PlayLevelWithAd = "PlayLevelWithAd";
  static constexpr std::string_view TestDriveVehicleName = "TestDriveVehicleName";

  // The value under "Car<index>" that means the car is owned.
  static constexpr int32_t kCarOwned = 3;

  // Key from a number: `prefix` followed by the decimal number ("Car" + 11 -> "Car11").
  static std::string Key(std::string_view prefix, int number);
  // "Mission_<n>_Levels": highest open level of Crane (1), Plaza (2), Pro (3), Classic (4) and
  // Tricky parking (5).
  static std::string MissionLevelsKey(int mission);

  // Raises a counter key by one (read, add one, write) and returns the new value. Stays at the
  // largest integer instead of overflowing.
  static int32_t Raise(std::string_view key);

  // Whether car `index` is owned: "Car<index>" holds exactly 3.
  static bool IsCarOwned(int index);

  // The music-volume rule of every scene controller that opens a screen: reads "MusicVolume"
  // and writes 0.5 when it reads exactly 0.0 (an absent key reads 0.0 too).
  static void ApplyMusicVolumeDefault();
};
