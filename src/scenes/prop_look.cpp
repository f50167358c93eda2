/*
 * Replaces the plain boxes of props and crane machines with models, scaled and placed to match
 * those boxes. DressProp loads one tinted model and has Fit place it; DressCraneMachine fits the
 * mast that way and sets the top, jib and hook itself, from the segment's travel. The models are
 * loaded before the old shape is hidden, so a failed load leaves the shape drawn.
 */
#include "scenes/prop_look.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

#include "driving/model/level_file.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/model.h"
#include "engine/render.h"
#include "engine/scene.h"

namespace scenes {

namespace {

glm::vec4 C(const driving::Color& c) {
  return {c.r, c.g, c.b, c.a};
}

std::shared_ptr<const eng::ModelAsset> Load(const std::string& file, glm::vec4 paint) {
  auto model = eng::LoadModel(eng::ModelDir() + "/" + file);
  return model ? eng::TintedModel(model, "Paint", paint) : nullptr;
}

// The model under a new object "Model" of `parent`, its bounds lo..hi fitted to the box
// tlo..thi of the parent's frame, stretched or kept in proportion.
eng::GameObject* Fit(eng::Scene& s, eng::GameObject* parent,
                     const std::shared_ptr<const eng::ModelAsset>& model, glm::vec3 tlo,
                     glm::vec3 thi, driving::PropFit fit) {
  glm::vec3 lo, hi;
  if (!model || !eng::ModelBounds(*model, &lo, &hi)) return nullptr;
  // The floor keeps a flat model from causing a division by zero below.
  const glm::vec3 ext = glm::max(hi - lo, glm::vec3(1e-3f));
  const glm::vec3 box = glm::max(thi - tlo, glm::vec3(1e-3f));
  eng::GameObject* g = s.CreateObject("Model", parent);
  glm::vec3 k(1.0f);
  if (fit == driving::PropFit::Uniform) {
    // The tightest side decides: a 2 x 1 x 4 model in a 4 x 3 x 4 box has ratios 2, 3 and 1 and is
    // scaled by 1.
    k = glm::vec3(std::min({box.x / ext.x, box.y / ext.y, box.z / ext.z}));
  } else {
    // A wall modelled along X stands in a box that runs along Z: turn it a quarter first.
    const bool modelAlongX = ext.x > ext.z * 1.2f, modelAlongZ = ext.z > ext.x * 1.2f;
    const bool boxAlongX = box.x > box.z * 1.2f, boxAlongZ = box.z > box.x * 1.2f;
    // Sides within a factor of 1.2 count as neither direction, so a nearly square model or box is
    // not turned.
    if ((modelAlongX && boxAlongZ) || (modelAlongZ && boxAlongX)) {
      g->transform.SetLocalEulerAngles({0, 90, 0});
      // Scale acts in the model's own axes, before the turn, so its X takes the box's Z: a model 4
      // along X and 1 along Z, in a box 1 by 8, gets 2 along X and 1 along Z.
      k = {box.z / ext.x, box.y / ext.y, box.x / ext.z};
    } else {
      k = box / ext;
    }
  }
  g->transform.localScale = k;
  // The model's base centre on the box's base centre.
  const glm::vec3 base((lo.x + hi.x) * 0.5f, lo.y, (lo.z + hi.z) * 0.5f);
  const glm::vec3 target((tlo.x + thi.x) * 0.5f, tlo.y, (tlo.z + thi.z) * 0.5f);
  // A model point p lands at position + rotation * (k * p); this solves that for the base centre.
  g->transform.localPosition = target - g->transform.localRotation * (k * base);
  eng::InstantiateModel(s, g, model);
  return g;
}

void HideShape(eng::GameObject* g) {
  if (g)
    if (auto* sh = g->GetComponent<eng::Shape>()) sh->visible = false;
}

}  // namespace

bool ModelsDrawn() {
  const eng::Engine* e = eng::Engine::Current();
  return e && (!e->headless() || eng::LooksWhenHeadless());
}

bool DressProp(eng::Scene& s, const driving::Prop& p, eng::GameObject* prop, eng::GameObject* look,
               glm::vec3 lo, glm::vec3 hi) {
  const driving::PropModel* kind = p.model.empty() ? nullptr : driving::FindPropModel(p.model);
  if (!kind || !prop || !ModelsDrawn()) return false;
  auto model = Load(kind->file, C(driving::PropColor(p)));
  eng::GameObject* g = Fit(s, prop, model, lo, hi, kind->fit);
  if (!g) return false;
  // A parked car's switched lamps are off.
  for (const char* lamp : {"HeadLights", "BrakeLights", "PoliceLights"})
    if (eng::GameObject* l = g->FindDeep(lamp)) l->SetActive(false);
  HideShape(look);
  return true;
}

bool DressCraneMachine(eng::Scene& s, const driving::CraneMachine& m, eng::GameObject* root,
                       eng::GameObject* body, eng::GameObject* segment) {
  if (!root || !ModelsDrawn()) return false;
  const glm::vec4 paint = C(m.color);
  auto tower = Load("props/crane_tower.gltf", paint);
  auto top = Load("props/crane_cabin.gltf", paint);
  auto jib = Load("props/crane_boom.gltf", paint);
  // Checked together before anything is created, so false means the machine is unchanged.
  if (!tower || !top || !jib) return false;
  const glm::vec3 size(m.size.x, m.size.y, m.size.z);
  Fit(s, root, tower, {-size.x / 2, 0, -size.z / 2}, {size.x / 2, size.y, size.z / 2},
      driving::PropFit::Stretch);
  HideShape(body);

  // The top turns to face the segment's travel; the jib reaches past its far end.
  glm::vec3 farEnd(0.0f, 0.0f, 1.0f);
  if (segment) {
    const glm::vec3 rest = segment->transform.localPosition;
    glm::vec3 axis(m.motion.axis.x, m.motion.axis.y, m.motion.axis.z);
    axis = glm::length(axis) > 0 ? glm::normalize(axis) : glm::vec3(0, 0, 1);
    // The axis is taken as a world direction; converting a point one axis away from the root
    // brings it into the root's frame.
    const glm::vec3 axisLocal =
        root->transform.InverseTransformPoint(root->transform.position() + axis);
    const glm::vec3 a = rest + axisLocal * m.motion.min, b = rest + axisLocal * m.motion.max;
    // The end farther from the mast on the ground plane: with rest at z = 6, a travel of -2..4
    // along Z gives 4 and 10, and 10 is taken.
    farEnd = glm::length(glm::vec2(b.x, b.z)) >= glm::length(glm::vec2(a.x, a.z)) ? b : a;
  }
  glm::vec2 flat(farEnd.x, farEnd.z);
  if (glm::length(flat) < 0.5f) flat = {0.0f, 1.0f};
  const float yaw = glm::degrees(std::atan2(flat.x, flat.y));
  eng::GameObject* slew = s.CreateObject("CraneTop", root);
  slew->transform.localPosition = {0, size.y, 0};
  slew->transform.SetLocalEulerAngles({0, yaw, 0});
  eng::InstantiateModel(s, s.CreateObject("Model", slew), top);
  glm::vec3 lo, hi;
  eng::ModelBounds(*jib, &lo, &hi);
  const float deck = 0.4f, start = size.z * 0.5f;
  const float reach = glm::length(flat) + 1.5f;
  eng::GameObject* boom = s.CreateObject("Jib", slew);
  boom->transform.localPosition = {0, deck, start};
  // Only the length is scaled. With size.z 2 and a far end 10 out, reach is 11.5 and start 1, so a
  // jib modelled 7 long is scaled by 1.5.
  boom->transform.localScale = {1, 1, std::max(reach - start, 2.0f) / std::max(hi.z - lo.z, 0.1f)};
  eng::InstantiateModel(s, boom, jib);

  // A segment in the air hangs on the hook: the trolley under the jib, the cable down to the
  // block over the load.
  if (segment && segment->transform.localPosition.y > 1.5f) {
    auto hook = Load("props/crane_hook.gltf", paint);
    // The crane is already standing, so a missing hook still counts as dressed.
    if (!hook) return true;
    const glm::vec3 segSize(m.segment.size.x, m.segment.size.y, m.segment.size.z);
    eng::GameObject* h = s.CreateObject("Hook", segment);
    h->transform.localPosition = {0, segSize.y * 0.5f, 0};
    // The hook follows the jib's heading, whatever the segment's.
    h->transform.SetLocalEulerAngles({0, yaw, 0});
    eng::InstantiateModel(s, h, hook);
    // Height from the load's top up to the jib: 12 + 0.4 - (5 + 0.5) = 6.9 for a mast of 12 and a
    // load 1 high at 5.
    const float drop = size.y + deck - (segment->transform.localPosition.y + segSize.y * 0.5f);
    eng::GameObject* trolley = h->FindDeep("Trolley");
    eng::GameObject* cable = h->FindDeep("Cable");
    if (trolley && cable && drop > 1.0f) {
      // Read before the cable is moved, because the lines below overwrite its position.
      const float blockTop = cable->transform.localPosition.y - 1.0f;
      trolley->transform.localPosition.y = drop;
      cable->transform.localPosition.y = drop - 0.3f;
      cable->transform.localScale.y = std::max(drop - 0.3f - blockTop, 0.05f);
    }
  }
  return true;
}

}  // namespace scenes
