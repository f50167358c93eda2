#include "scenes/vehicle_look.h"

#include "engine/game_object.h"
#include "engine/model.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "platform/vehicle_kit.h"
#include "scenes/prop_look.h"

namespace scenes {

bool DressVehicle(eng::Scene& s, const std::string& name, eng::GameObject* body,
                  eng::GameObject* cab, platform::CarController& car,
                  platform::CarCameraConfig& config) {
  if (!body) return false;
  auto model = eng::LoadModel(eng::ModelFileFor(name));
  if (!model) return false;
  // Only the Shape is hidden. The model hangs under body, so deactivating body itself would take
  // the model away too.
  for (eng::GameObject* g : {body, cab})
    if (g)
      if (auto* sh = g->GetComponent<eng::Shape>()) sh->visible = false;
  eng::GameObject* look = s.CreateObject("Model", body);
  // Cancels the body's own offset: a body at height 0.8 gives the model -0.8, which puts its
  // origin back at the body's parent.
  look->transform.localPosition = -body->transform.localPosition;
  eng::InstantiateModel(s, look, model);
  auto lamp = [look](const char* part) {
    eng::GameObject* g = look->FindDeep(part);
    if (g) g->SetActive(false);
    return eng::Ref<eng::GameObject>(g);
  };
  car.headLights = lamp("HeadLights");
  car.brakeLights = lamp("BrakeLights");
  // Without a light bar the config's police fields keep their values. The flash groups are looked
  // up inside the bar, not in the whole model.
  if (eng::GameObject* bar = look->FindDeep("PoliceLights")) {
    config.policeLights = lamp("PoliceLights");
    config.policeFlashA = eng::Ref<eng::GameObject>(bar->FindDeep("PoliceA"));
    config.policeFlashB = eng::Ref<eng::GameObject>(bar->FindDeep("PoliceB"));
  }
  return true;
}

bool DressShowcaseCar(eng::Scene& s, const std::string& name, eng::GameObject* car) {
  if (!car || !ModelsDrawn()) return false;
  auto model = eng::LoadModel(eng::ModelFileFor(name));
  if (!model) return false;
  for (size_t i = 0; i < car->childCount(); ++i)
    if (auto* sh = car->child(i)->GetComponent<eng::Shape>()) sh->visible = false;
  eng::GameObject* look = s.CreateObject("Model", car);
  eng::InstantiateModel(s, look, model);
  for (const char* lamp : {"HeadLights", "BrakeLights", "PoliceLights"})
    if (eng::GameObject* g = look->FindDeep(lamp)) g->SetActive(false);
  return true;
}

bool DressTrafficCar(eng::Scene& s, const std::string& name, eng::GameObject* car) {
  if (!car) return false;
  auto model = eng::LoadModel(eng::ModelFileFor(name));
  if (!model) return false;
  eng::GameObject* look = s.CreateObject("Model", car);
  eng::InstantiateModel(s, look, model);
  for (const char* part : {"Body", "Cab"})
    for (size_t i = 0; i < car->childCount(); ++i)
      if (eng::GameObject* g = car->child(i); g->name == part)
        if (auto* sh = g->GetComponent<eng::Shape>()) sh->visible = false;
  for (int i = 0; i < 4; ++i) {
    eng::GameObject* wheel = nullptr;
    for (size_t c = 0; c < car->childCount(); ++c)
      if (car->child(c)->name == platform::CarController::kWheelNames[i]) wheel = car->child(c);
    eng::GameObject* part = look->FindDeep(platform::CarController::kModelWheelNames[i]);
    // A wheel without its counterpart keeps its drawn tyre.
    if (!wheel || !part) continue;
    if (eng::GameObject* tyre = wheel->FindDeep("Tyre"))
      if (auto* sh = tyre->GetComponent<eng::Shape>()) sh->visible = false;
    part->SetParent(wheel, false);
    // Clears the offset and turn the node had inside the model, so it sits on the centre of the
    // wheel object.
    part->transform.localPosition = glm::vec3(0.0f);
    part->transform.localRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  }
  // Traffic drives with its lamps off.
  for (const char* lamp : {"HeadLights", "BrakeLights"})
    if (eng::GameObject* g = look->FindDeep(lamp)) g->SetActive(false);
  return true;
}

}  // namespace scenes
