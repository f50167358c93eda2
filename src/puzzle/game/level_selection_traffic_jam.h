#pragma once
// A second, simpler level list: one button per level of the chosen pack, opened up to the stored
// "LevelAt" (levels 1 to LevelAt - 1), the choice stored under "CurrentLevel".

#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/instance_slot.h"

struct Level;
class LevelListItem;
namespace eng {
class Button;
}

class LevelSelectionTrafficJam : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<LevelSelectionTrafficJam> instance;

  // Builds one level button (with children "LevelImage", "Level Text" and "Locked").
  std::function<eng::Button*(eng::GameObject* parent)> levelButtonprefab;
  eng::GameObject* levelButtonsParent = nullptr;
  std::vector<std::string> sprites;
  eng::GameObject* levelUnlockedPanel = nullptr;
  std::vector<LevelListItem*> levelListItems;
  std::vector<eng::Button*> levelButtons;

  void CheckLevelUnlock();
  void RewardedButtonClick(int index);
  void Initialized();
  void Show1(const std::vector<Level*>& levels);

 protected:
  void Awake() override;
  void Start() override;
};
