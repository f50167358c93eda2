#include "scenes/vehicle_look.h"

#include "engine/game_object.h"
#include "engine/model.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "platform/vehicle_kit.h"

namespace scenes {

bool DressVehicle(eng::Scene& s, const std::string& name, eng::GameObject* body,
                  eng::GameObject* cab, platform::CarController& car,
                  platform::CarCameraConfig& config) {
  if (!body) return false;
  auto model = eng::LoadModel(eng::ModelFileFor(name));
  if (!model) return false;
  for (eng::GameObject* g : {body, cab})
    if (g)
      if (auto* sh = g->GetComponent<eng::Shape>()) sh->visible = false;
  eng::GameObject* look = s.CreateObject("Model", body);
  look->transform.localPosition = -body->transform.localPosition;
  eng::InstantiateModel(s, look, model);
  auto lamp = [look](const char* part) {
    eng::GameObject* g = look->FindDeep(part);
    if (g) g->SetActive(false);
    return eng::Ref<eng::GameObject>(g);
  };
  car.headLights = lamp("HeadLights");
  car.brakeLights = lamp("BrakeLights");
  if (eng::GameObject* bar = look->FindDeep("PoliceLights")) {
    config.policeLights = lamp("PoliceLights");
    config.policeFlashA = eng::Ref<eng::GameObject>(bar->FindDeep("PoliceA"));
    config.policeFlashB = eng::Ref<eng::GameObject>(bar->FindDeep("PoliceB"));
  }
  return true;
}

}  // namespace scenes
