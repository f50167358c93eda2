#pragma once
// The remote-data manager: one object for the run, kept across scene loads, that owns the live
// remote configuration record. Its object sits inactive in the consent scene until the
// analytics service has had time to start; when it starts it registers the record as the
// service's default, fetches, and (when analytics is initialised) applies the answer at the end
// of the frame in which the fetch finishes.
//
//   if (QuillonDataManager::Data().ShowBanner == 1) ...   // the live record, read when needed

#include <functional>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/instance_slot.h"
#include "platform/remote_config.h"
#include "state/server_game_data.h"

class QuillonDataManager : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<QuillonDataManager> Instance;
  // Levels completed in this run: the level-complete flow raises it, the rating prompt reads it.
  static int currentLevelRate;

  ServerGameData _ServerGameData;
  std::string FireBaseConfigData = "Multi244";  // the remote parameter and the preference key
  std::string FireBaseDataString;               // the last received configuration text
  std::shared_ptr<platform::RemoteConfigTask> fetchTask;
  bool debugDefaultString = false;  // log the record's JSON when started
  bool debugChangeString = false;   // log it after each change
  // Whether analytics is initialised, asked when the fetch is made: the answer is applied only
  // then. The services set it when they create the manager (the analytics wrapper lives above
  // this folder); unset, analytics counts as not initialised.
  std::function<bool()> analyticsInitialized;

  void FetchTask();
  void FetchData();
  void SetDataFromServer(const std::string& text);
  void ApplyChanges();

  // The live record, or the built-in values while no manager lives (a scene opened on its own).
  static const ServerGameData& Data();

  // For the direct-launch bring-up: the apply routine has run in this run, or it will not run
  // (analytics not initialised when the fetch was asked for).
  bool applied() const { return applied_; }
  bool fetchSettled() const { return applied_ || skipped_; }

 protected:
  void OnEnable() override;
  void Start() override;

 private:
  eng::Routine FetchRemoteConfigData();
  bool duplicate_ = false;
  bool applied_ = false;
  bool skipped_ = false;
};
