#pragma once
// The pack list (the home screen's content) and the home screen's own helpers.

#include <functional>
#include <memory>

#include "puzzle/game/expandable_list.h"
#include "puzzle/game/redevud_izi_game_manager.h"
#include "puzzle/game/screen_manager.h"

class PackListItem;
namespace eng {
class ScrollRect;
class Text;
}  // namespace eng

class PackScreen : public Screen {
 public:
  std::function<PackListItem*(eng::GameObject* container)> packItemPrefab;
  eng::GameObject* packListContainer = nullptr;
  eng::ScrollRect* packScrollRect = nullptr;
  eng::Text* starAllModeText = nullptr;
  float expandAnimDuration = 0.25f;
  std::unique_ptr<ExpandableListHandler<GameModeInfor>> expandableListHandler;

  void Show(bool back, bool immediate) override;
};

class MainScreen : public eng::Behaviour {
 public:
  // The frame rate the front end is asked to hold while the puzzle runs.
  static int targetFrameRate;
  void ShowPopupSeting();

 protected:
  void Awake() override;
};
