#pragma once
// A page of seven level entries, and the page views of one pack.

#include <functional>
#include <vector>

#include "engine/component.h"

struct Level;
class LevelListItem;

class LevelPage : public eng::Behaviour {
 public:
  static constexpr int kEntries = 7;
  // The entry template: builds an entry under the page, at its place `index` (0 to 6).
  std::function<LevelListItem*(eng::GameObject* page, int index)> levelItemPrefab;
  std::vector<Level*> levels;
  std::vector<LevelListItem*> levelListItems;

  void Initialized();
  void Show(const std::vector<Level*>& shown);
};

struct LevelPageContainer {
  std::vector<LevelPage*> pages;
};
