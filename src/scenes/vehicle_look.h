#pragma once
// How a vehicle looks: its model file (content/models/NAME.gltf, see eng::ModelFileFor), drawn
// over the vehicle's stand-in boxes, which stay hidden while the model is there. A model that is
// missing or broken is logged once by file name and the boxes are drawn instead; the game goes
// on the same either way (the colliders and the wheels' physics never come from the model).

#include <string>

namespace eng {
class GameObject;
class Scene;
}  // namespace eng

namespace platform {
class CarCameraConfig;
class CarController;
}  // namespace platform

namespace scenes {

// Builds the model of the vehicle `name` under `body` (the model's origin at the vehicle's
// root), hides the Shapes of `body` and `cab`, and hands the model's lamps to the car: its
// HeadLights and BrakeLights nodes (off until switched), and the light bar (PoliceLights with
// its lamp groups PoliceA and PoliceB, off). The kit turns its Wheel_FL ... Wheel_RR nodes.
// Returns false, leaving everything as it was, when the model cannot be had.
bool DressVehicle(eng::Scene& s, const std::string& name, eng::GameObject* body,
                  eng::GameObject* cab, platform::CarController& car,
                  platform::CarCameraConfig& config);

// A showroom car (the vehicle-selection turntable, the reward-car stand): the model of `name`
// under `car`, whose stand-in Shapes (its direct children's) are hidden, with its lamps off.
// Headless nothing is read and the stand-ins stay: the car has no physics or parts to drive.
bool DressShowcaseCar(eng::Scene& s, const std::string& name, eng::GameObject* car);

// A traffic car's model: as above, and each model wheel rides on the car's own wheel object
// (WheelFL ...) in place of its drawn tyre, so it turns as that object turns.
bool DressTrafficCar(eng::Scene& s, const std::string& name, eng::GameObject* car);

}  // namespace scenes
