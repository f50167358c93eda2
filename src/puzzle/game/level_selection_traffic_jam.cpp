/*
 * Builds one button for each level and then disables those that the stored progress has not
 * reached. Start triggers the build, which leaves the buttons and their list items in two member
 * lists. Initialized and Show1 work on those lists, so they have an effect only after the build. A
 * player's choice leaves this class as a stored preference, with levels numbered from 1.
 */
#include "puzzle/game/level_selection_traffic_jam.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "puzzle/game/level_list_item.h"
#include "puzzle/game/redevud_izi_game_manager.h"

void LevelSelectionTrafficJam::Awake() {
  // Only a scale of exactly zero is put back to 1; a slowed scale such as 0.5 is kept.
  if (eng::Time::timeScale() == 0.0f) eng::Time::SetTimeScale(1.0f);
  instance.Register(this);
}

void LevelSelectionTrafficJam::Start() {
  CheckLevelUnlock();
}

void LevelSelectionTrafficJam::CheckLevelUnlock() {
  auto* gm = RedevudIziGameManager::instance.get();
  const int total = gm ? gm->GetTotalLevels() : 0;
  eng::Log::Info("Total Level: {}", total);
  levelButtons.clear();
  if (!levelButtonprefab) return;
  eng::GameObject* parent = levelButtonsParent ? levelButtonsParent : gameObject();
  for (int i = 0; i < total; ++i) {
    eng::Button* b = levelButtonprefab(parent);
    if (!b) continue;
    eng::GameObject* go = b->gameObject();
    if (i < static_cast<int>(sprites.size()))
      if (auto* img = go->FindChild("LevelImage"))
        if (auto* image = img->GetComponent<eng::Image>()) image->sprite = sprites[i];
    if (auto* label = go->FindChild("Level Text"))
      if (auto* text = label->GetComponent<eng::Text>())
        text->text = "Level " + std::to_string(i + 1);
    eng::Log::Info("levelButton[i] {}", i);
    if (auto* item = go->GetComponent<LevelListItem>()) levelListItems.push_back(item);
    // The lambda copies i, so each button keeps its own number after the loop ends: the first
    // stores 1.
    b->onClick.Add([i] { eng::PlayerPrefs::SetInt("CurrentLevel", i + 1); }, "CurrentLevel");
    levelButtons.push_back(b);
  }
  const int levelAt = eng::PlayerPrefs::GetInt("LevelAt", 2);
  for (int i = 0; i < static_cast<int>(levelButtons.size()); ++i) {
    // With the default LevelAt of 2 only i = 0 stays open; a LevelAt of 5 opens i = 0 to 3.
    if (i + 2 <= levelAt) continue;
    levelButtons[i]->interactable = false;
    if (auto* lock = levelButtons[i]->gameObject()->FindChild("Locked")) lock->SetActive(true);
  }
}

void LevelSelectionTrafficJam::RewardedButtonClick(int index) {
  eng::PlayerPrefs::SetInt("CurrentLevel", index + 1);
  eng::PlayerPrefs::SetInt("RewardedLevel", 1);
  if (levelUnlockedPanel) levelUnlockedPanel->SetActive(true);
  eng::Log::Info("Rewarded Index is{}", index);
}

void LevelSelectionTrafficJam::Initialized() {
  levelListItems.clear();
  for (int i = 0;
       i < RedevudIziGameManager::totalLevelsss && i < static_cast<int>(levelButtons.size()); ++i) {
    levelButtons[i]->gameObject()->SetParent(gameObject(), false);
    if (auto* item = levelButtons[i]->gameObject()->GetComponent<LevelListItem>())
      levelListItems.push_back(item);
  }
}

void LevelSelectionTrafficJam::Show1(const std::vector<Level*>& levels) {
  // Items beyond the given levels are set up with null: with five items and three levels, items 3
  // and 4 get none.
  for (size_t i = 0; i < levelListItems.size(); ++i)
    levelListItems[i]->Setup(i < levels.size() ? levels[i] : nullptr);
}
