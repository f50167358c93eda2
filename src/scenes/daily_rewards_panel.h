#pragma once
// The reward calendar panel (content/ui/daily_rewards.json) with its manager, as the menu
// scenes carry it: the DailyRewards scene on its own, and the main menu.

#include <string>

namespace eng {
class GameObject;
}
class DailyRewardsManager;

namespace scenes {

// Builds the calendar under `parent` (a holder that is still inactive) and wires its manager.
// Null with `error` set when the layout is refused. `canvas` receives the built root.
DailyRewardsManager* BuildDailyRewardsPanel(eng::GameObject* parent, std::string* error,
                                            eng::GameObject** canvas = nullptr);

}  // namespace scenes
