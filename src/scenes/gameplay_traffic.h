#pragma once
// The gameplay scenes' traffic cars and the test drive's mode root, built from the level file's
// records (see driving/model/level_file.h: a group's `traffic`, the TestDriveMode root).

#include <glm/glm.hpp>

#include <string>
#include <vector>

#include "scenes/gameplay_rewards.h"

namespace driving {
struct TrafficCar;
struct ModeLevels;
struct CarCatalog;
struct CarEntry;
class UIManager;
}  // namespace driving
namespace eng {
class GameObject;
class Scene;
}  // namespace eng
namespace platform {
class FollowCamera;
}

namespace scenes {

// A traffic car under `group`: a kinematic body tagged "TrafficCar" (its body box solid, a
// trigger a little larger round it), four spinning wheels, the path animator at the path's
// start and the ignition zone, a trigger that stays where it is authored.
eng::GameObject* BuildTrafficCar(eng::Scene& s, const driving::TrafficCar& t,
                                 const driving::CarCatalog& cars, eng::GameObject* group);

// The mode root's traffic spawner (GameManager's TrafficSpawner_City): the level groups' traffic
// lives under it, so that hiding it (the remote switch, boss mode) takes every traffic car away.
eng::GameObject* BuildTrafficSpawner(eng::Scene& s, eng::GameObject* modeRoot);
// A group's traffic cars under `spawner`, shown while the group is active.
void BuildGroupTraffic(eng::Scene& s, const std::vector<driving::TrafficCar>& traffic,
                       const driving::CarCatalog& cars, eng::GameObject* group,
                       eng::GameObject* spawner);

// The TestDriveMode root (built inactive): the player cars by "CarID", the spawn point, the
// TestDriveStatus with the HUD's pieces, and the drive's own layout
// (content/ui/gameplay_test_drive.json) over the HUD.
eng::GameObject* BuildTestDriveMode(eng::Scene& s, const driving::ModeLevels& mode,
                                    const driving::CarCatalog& cars, driving::UIManager* hud,
                                    platform::FollowCamera* cam, const VehicleMaker& makeVehicle);

// A player vehicle of a catalogue car as the gameplay scenes make it (colliders tagged "Player"
// and "backCollider", the controller, its camera configuration, PlayerCollision), hidden.
eng::GameObject* MakePlayerVehicle(eng::Scene& s, const driving::CarEntry& e,
                                   const std::string& name, eng::GameObject* parent,
                                   glm::vec3 position, float heading);

// The practice yard's car (scene Day_Car): a catalogue index.
inline constexpr int kDayCarVehicle = 1;

}  // namespace scenes
