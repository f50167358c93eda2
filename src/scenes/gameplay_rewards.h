#pragma once
// The reward-car and god-mode offers of the driving gameplay scenes: the offer panels
// (content/ui/gameplay_rewards.json) bound to the HUD, the showcase stand with its camera and
// light, and per lending mode root its reward cars and showcase models (Selected_Car).

#include <functional>
#include <string>

namespace eng {
class Camera;
class GameObject;
class Scene;
}  // namespace eng
namespace driving {
struct CarEntry;
struct CarCatalog;
struct ModeLevels;
class UIManager;
}  // namespace driving

namespace scenes {

// What every mode root's controller shares: the panels, the stand and the scene's own light.
struct RewardStage {
  eng::GameObject* unlockPanel = nullptr;
  eng::GameObject* unlockButton = nullptr;
  eng::GameObject* particles = nullptr;
  eng::GameObject* notAvailablePanel = nullptr;
  eng::GameObject* showcase = nullptr;  // the stand; its models are the mode roots'
  eng::GameObject* unlockLight = nullptr;
  eng::GameObject* sceneLight = nullptr;
  eng::Camera* unlockCamera = nullptr;
};

// Builds the offer panels over the HUD (panel 15 joins its numbered panels) and the stand. A
// refused layout shows its error and the game goes on without the offers.
RewardStage BuildRewardOffers(eng::Scene& s, driving::UIManager* hud, eng::GameObject* sceneLight);

// Makes a drivable vehicle of a catalogue car under `parent`, hidden until a task drives it.
using VehicleMaker = std::function<eng::GameObject*(
    const driving::CarEntry& car, const std::string& name, eng::GameObject* parent)>;

// Hands the offer objects to the controller of `modeRoot` and, for a mode that lists
// Selected_Car, builds its two reward cars, the two main-menu cars and the two showcase models.
void AttachRewardCars(eng::Scene& s, const driving::ModeLevels& mode,
                      const driving::CarCatalog& cars, eng::GameObject* modeRoot,
                      const RewardStage& stage, const VehicleMaker& makeVehicle);

}  // namespace scenes
