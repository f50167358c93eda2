#pragma once
// One entry of the level list: the level's number, its state (locked, current, completed with
// its stars) and a miniature of its starting board. The entry itself is the button, named
// "Level_{stage}".

#include <functional>
#include <vector>

#include "engine/component.h"
#include "puzzle/game/block_obj.h"

struct Level;
namespace eng {
class Button;
class Image;
class Text;
}  // namespace eng

class LevelListItem : public eng::Behaviour {
 public:
  // The level being played was opened by a rewarded ad.
  static bool islocked;

  eng::Text* levelText = nullptr;
  eng::GameObject* lockedObj = nullptr;
  eng::GameObject* fadeObj = nullptr;
  eng::GameObject* starObj = nullptr;
  std::vector<eng::Image*> starsLight;
  eng::GameObject* blockContainer = nullptr;
  std::vector<GridContainer> gridContainers = std::vector<GridContainer>(6);
  std::function<BlockLevelShow*(int kind, eng::GameObject* parent)> blocksPrefab;
  std::vector<BlockLevelShow*> blockObjsInLevel;
  std::vector<BlockLevelShow*> blockObjsWidth2, blockObjsWidth3, blockObjsHeight2, blockObjsHeight3;
  BlockLevelShow* blockSpecial = nullptr;
  eng::Text* unplayableText = nullptr;  // shown instead of the board for a level that is broken
  eng::Button* button = nullptr;
  bool locked = false;
  bool current = false;
  bool completed = false;
  Level* dataObject = nullptr;

  void Setup(Level* level);
  void SetUpLevel(Level* level);
  void SetUpBoard();
  void OnEventClicked();
  void RewardedYesBtn();
  void PlayLevel(Level* level = nullptr);
  BlockLevelShow* GetBlockObj(bool isPortrait, int width, bool special);
  static int GetBlockType(bool isPortrait, int width, bool special);

 private:
  void HideMiniature();
  void BuildMiniature();
};
