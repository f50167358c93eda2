#include "scenes/scene_list.h"

namespace scenes {

const std::vector<SceneInfo>& List() {
  static const std::vector<SceneInfo> list = {
      {10, "TrafficJam", &BuildTrafficJam},
      {100, "Demo", &BuildDemoScene},
      {101, "Test3D", &BuildTest3D},
      {102, "DailyRewards", &BuildDailyRewardsScene},
      {103, "ModePicker", &BuildModePickerScene},
  };
  return list;
}

}  // namespace scenes
