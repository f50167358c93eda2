#pragma once
// The body paint of a car: entry n of `textures` goes onto `meshMaterial` (the body shape; our
// renderer paints colours, so a "texture" is the body colour). When enabled it picks n from the
// preference "CarID" (0 above 2, the cars that have three paints) when `selectFromOustide`, else
// from the level's choice `vehicleTextureNo`.

#include <glm/glm.hpp>

#include <vector>

#include "engine/component.h"
#include "engine/instance_slot.h"
#include "engine/object.h"
#include "engine/render.h"

namespace driving {

class TextureSelector : public eng::Behaviour {
 public:
  eng::Ref<eng::Shape> meshMaterial;
  std::vector<glm::vec4> textures;
  static inline eng::InstanceSlot<TextureSelector> instance;  // the latest one made
  int textureNo = 0;
  bool selectFromOustide = true;
  int vehicleTextureNo = 0;  // the level's choice, set by the level code when it has one

  void ReplaceTexture(int n);

 protected:
  void Awake() override { instance.TakeLatest(this); }
  void OnEnable() override;
};

}  // namespace driving
