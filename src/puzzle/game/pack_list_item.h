#pragma once
// One entry of the pack list: banner, name, progress ("open level / level count") or, while
// the player's star total is below the pack's requirement, the lock panel. The entry itself is
// the button, named "Pack_{id}".

#include "puzzle/game/expandable_list.h"
#include "puzzle/game/redevud_izi_game_manager.h"

namespace eng {
class Image;
class RectTransform;
class Text;
}  // namespace eng

class PackListItem : public ExpandableListItem<GameModeInfor> {
 public:
  eng::Image* banner = nullptr;
  eng::Text* gameModeText = nullptr;
  eng::GameObject* locked = nullptr;
  eng::RectTransform* rectLocked = nullptr;
  eng::GameObject* showLevel = nullptr;
  eng::Text* levelText = nullptr;
  eng::Text* starRequestText = nullptr;
  GameModeInfor* dataObject = nullptr;
  bool unlock = false;

  void Initialize(GameModeInfor& pack) override;
  void Setup(GameModeInfor& pack, bool expanded) override;
  void OnEventClicked();
};
