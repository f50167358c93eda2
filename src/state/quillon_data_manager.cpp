/*
 * Fetches the remote configuration and turns its text into the record that Data() hands out. Start
 * registers the current record as the default and calls FetchTask; FetchData then either starts
 * the routine that waits for the answer or marks the run as skipped. The routine activates the
 * values, stores the text and passes it to SetDataFromServer, which replaces the record only after
 * a successful parse.
 */
#include "state/quillon_data_manager.h"

#include <chrono>
#include <map>

#include "engine/fresh_run.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"

int QuillonDataManager::currentLevelRate = 0;

namespace {
eng::FreshRun reset_([] { QuillonDataManager::currentLevelRate = 0; });
}  // namespace

// The reference points into the manager while one lives, so it must not be kept beyond that, and a
// later SetDataFromServer changes the record behind it.
const ServerGameData& QuillonDataManager::Data() {
  static const ServerGameData builtIn;
  return Instance ? Instance->_ServerGameData : builtIn;
}

void QuillonDataManager::OnEnable() {
  // Re-enabling the live manager is not a second copy.
  duplicate_ = !Instance.KeepFirstAcrossLoads(this);
  if (duplicate_) return;
}

void QuillonDataManager::Start() {
  // A second copy must not start another fetch.
  if (duplicate_) return;
  platform::RemoteConfig* rc = platform::RemoteConfig::DefaultInstance();
  if (!rc) return;
  rc->SetConfigSettingsAsync(platform::ConfigSettings{0, 0});
  std::map<std::string, std::string> defaults{{FireBaseConfigData, _ServerGameData.ToJson()}};
  rc->SetDefaultsAsync(std::move(defaults))
      ->ContinueWithOnMainThread([](const platform::RemoteConfigTask&) {
        eng::Log::Debug("[QuillonDataManager] remote defaults set");
      });
  FetchTask();
  if (debugDefaultString) eng::Log::Error("[QuillonDataManager] {}", _ServerGameData.ToJson());
}

void QuillonDataManager::FetchTask() {
  platform::RemoteConfig* rc = platform::RemoteConfig::DefaultInstance();
  if (!rc) return;
  fetchTask = rc->FetchAsync(std::chrono::milliseconds(0));
  FetchData();
}

void QuillonDataManager::FetchData() {
  if (analyticsInitialized && analyticsInitialized()) {
    StartRoutine(FetchRemoteConfigData());
    return;
  }
  // Lets fetchSettled() turn true, so a caller waiting on it is not held up by a routine that was
  // never started.
  skipped_ = true;
  eng::Log::Info(
      "[QuillonDataManager] analytics is not initialised: the remote configuration "
      "is not applied in this run");
}

eng::Routine QuillonDataManager::FetchRemoteConfigData() {
  while (true) {
    co_await eng::EndOfFrame();
    // Tested after the wait, so at least one end of frame passes even when the fetch is already
    // complete.
    if (!fetchTask || fetchTask->IsCompleted()) break;
  }
  platform::RemoteConfig* rc = platform::RemoteConfig::DefaultInstance();
  if (!rc) co_return;
  rc->ActivateAsync();
  FireBaseDataString = rc->GetValue(FireBaseConfigData).StringValue;
  // Stored before parsing, so the preference holds the received text even if the record refuses
  // it.
  eng::PlayerPrefs::SetString(FireBaseConfigData, FireBaseDataString);
  SetDataFromServer(FireBaseDataString);
  eng::PlayerPrefs::Save();
  // Says that the routine ran to its end, not that the record changed.
  applied_ = true;
}

void QuillonDataManager::SetDataFromServer(const std::string& text) {
  // Parsing into a separate record leaves the live one untouched when the text is refused.
  ServerGameData next;
  auto result = ServerGameData::Parse(text, _ServerGameData, next);
  if (!result.ok) {
    eng::Log::Warn(
        "[QuillonDataManager] remote configuration refused ({}); keeping the current "
        "record",
        result.error);
    return;
  }
  for (const auto& p : result.problems) eng::Log::Warn("[QuillonDataManager] remote {}", p);
  _ServerGameData = std::move(next);
  if (debugChangeString) eng::Log::Error("[QuillonDataManager] {}", _ServerGameData.ToJson());
}

// Parses the held text again without a new fetch, and writes no preference.
void QuillonDataManager::ApplyChanges() {
  SetDataFromServer(FireBaseDataString);
}
