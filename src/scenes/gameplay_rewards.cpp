/*
 * Builds the reward offers of a gameplay scene in two steps. BuildRewardOffers makes the showcase
 * stand, loads the offer panels, wires their buttons and returns the shared objects in a
 * RewardStage. AttachRewardCars then takes that stage for one mode root, hands its objects to the
 * root's GameManager and fills Selected_Car slot by slot. The stage has to come first, because the
 * showcase models are created as children of its stand.
 */
#include "scenes/gameplay_rewards.h"

#include <glm/glm.hpp>

#include <string>

#include "driving/game_manager.h"
#include "driving/model/car_catalog.h"
#include "driving/model/level_file.h"
#include "driving/model/reward_rules.h"
#include "driving/ui_manager.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "scenes/vehicle_look.h"
#include "scenes/particle_effects.h"
#include "scenes/particle_looks.h"

namespace scenes {

namespace {

using eng::GameObject;

// The stand stands apart from every level (the worlds span a few hundred metres around 0).
constexpr glm::vec3 kStandPosition{0.0f, 0.0f, -1500.0f};

// A showcase model: the car's body and cab without wheels or physics, on the stand, hidden
// until its offer shows.
GameObject* MakeShowcaseModel(eng::Scene& s, const driving::CarEntry& e, const std::string& name,
                              GameObject* stand) {
  GameObject* g = s.CreateObject(name, stand);
  // Showcase models share this one spot at the stand's centre, so two active at once would
  // overlap.
  g->transform.localPosition = {0, 0, 0};
  g->transform.SetLocalEulerAngles({0, 210, 0});
  const driving::Vec3& b = e.handling.bodySize;
  const driving::Vec3& c = e.handling.bodyCenter;
  GameObject* body = s.CreateObject("Body", g);
  body->transform.localPosition = {c.x, c.y, c.z};
  auto* sh = body->AddComponent<eng::Shape>();
  sh->kind = eng::Shape::Kind::Box;
  sh->size = {b.x, b.y, b.z};
  sh->color = {e.color.r, e.color.g, e.color.b, e.color.a};
  GameObject* cab = s.CreateObject("Cab", g);
  // The same proportions as the cab in MakeVehicle. For a body 1.2 high the cab is 0.72 high and
  // centred 0.9 above the body's centre, so it spans 0.54 to 1.26 and sinks 0.06 into the body's
  // top at 0.6.
  cab->transform.localPosition = {c.x, c.y + b.y * 0.75f, c.z + b.z * 0.1f};
  auto* csh = cab->AddComponent<eng::Shape>();
  csh->kind = eng::Shape::Kind::Box;
  csh->size = {b.x * 0.85f, b.y * 0.6f, b.z * 0.45f};
  csh->color = {0.2f, 0.24f, 0.3f, 1};
  // In the window the car's model stands in for the boxes.
  DressShowcaseCar(s, e.name, g);
  g->SetActive(false);
  return g;
}

// Fills the stand, camera and light of `out`, which must not be null. Both start off: the camera
// as a component, the light through its object, and whoever shows an offer must switch them the
// same way.
void BuildStand(eng::Scene& s, RewardStage* out) {
  GameObject* stand = s.CreateObject("RewardShowcase");
  stand->transform.SetPosition(kStandPosition);
  GameObject* floor = s.CreateObject("ShowcaseFloor", stand);
  auto* fs = floor->AddComponent<eng::Shape>();
  fs->kind = eng::Shape::Kind::Cylinder;
  fs->size = {9, 0.2f, 9};
  fs->color = {0.16f, 0.17f, 0.2f, 1};
  // Half the floor's height of 0.2 down, which puts its top at y 0, where the models stand.
  floor->transform.localPosition = {0, -0.1f, 0};
  GameObject* camGo = s.CreateObject("UnlockCamera", stand);
  camGo->transform.localPosition = {0, 3.2f, -11.0f};
  // LookAt takes a world point while the position above is local, so the stand's position is added
  // here.
  camGo->transform.LookAt(kStandPosition + glm::vec3(0, 0.3f, 0));
  auto* cam = camGo->AddComponent<eng::Camera>();
  cam->fieldOfView = 40.0f;
  // Must stay above the crane view, which BuildCamera gives depth 1.
  cam->depth = 5;  // over the scene's camera while an offer shows
  cam->clearColor = {0.08f, 0.09f, 0.12f, 1};
  cam->SetEnabled(false);
  GameObject* light = s.CreateObject("UnlockDirectionLight", stand);
  auto* l = light->AddComponent<eng::Light>();
  l->direction = {0.3f, -1.0f, 0.6f};
  l->ambient = 0.45f;
  light->SetActive(false);
  out->showcase = stand;
  out->unlockCamera = cam;
  out->unlockLight = light;
}

}  // namespace

RewardStage BuildRewardOffers(eng::Scene& s, driving::UIManager* hud, GameObject* sceneLight) {
  RewardStage stage;
  stage.sceneLight = sceneLight;
  // Done before the layout is loaded: after a refused layout the stage still carries the stand,
  // camera and lights, and just the panel pointers are null.
  BuildStand(s, &stage);
  if (hud) hud->VehicleParentObject = stage.showcase;
  std::string error;
  auto layout = eng::LoadUiLayout("gameplay_rewards", &error);
  if (layout)
    error = layout->Require({"UnlockCar_Panel", "UnlockCar_Btn", "UnlockCar_Particles",
                             "CountAd_Text", "OutOfCountAd_Text", "UnlockCarHead_Text",
                             "RewardedVideoNotAvailable_Panel", "Panel_15", "CountAdGM_Text",
                             "OutOfCountAdGM_Text", "RwdGadge_Heading", "RwdGadge_Dispt",
                             "RnderImage_Obj"});
  if (!layout || !error.empty()) {
    // The levels play on without the offers (each finds no panel and completes without it).
    eng::Log::Warn("[GameManager] the reward offers are off: {}", error);
    eng::BuildLayoutErrorPanel(nullptr, error, 12);
    return stage;
  }
  GameObject* root = layout->Build(nullptr);
  stage.unlockPanel = eng::FindWidget(root, "UnlockCar_Panel");
  stage.unlockButton = eng::FindWidget(root, "UnlockCar_Btn");
  stage.particles = eng::FindWidget(root, "UnlockCar_Particles");
  AddUiEffect(stage.particles, ParticleLook("UnlockConfetti"));
  stage.notAvailablePanel = eng::FindWidget(root, "RewardedVideoNotAvailable_Panel");
  if (hud) {
    // The HUD brings panels 0 to 10. For index 15 the list grows to 16 entries, and 11 to 14 stay
    // empty.
    if (hud->panels.size() <= static_cast<size_t>(driving::kGodModePanel))
      hud->panels.resize(static_cast<size_t>(driving::kGodModePanel) + 1);
    hud->panels[driving::kGodModePanel] = eng::FindWidget(root, "Panel_15");
    hud->CountAd_Text = eng::FindWidget<eng::Text>(root, "CountAd_Text");
    hud->OutOfCountAd_Text = eng::FindWidget<eng::Text>(root, "OutOfCountAd_Text");
    hud->UnlockCarHead_Text = eng::FindWidget<eng::Text>(root, "UnlockCarHead_Text");
    hud->CountAdGM_Text = eng::FindWidget<eng::Text>(root, "CountAdGM_Text");
    hud->OutOfCountAdGM_Text = eng::FindWidget<eng::Text>(root, "OutOfCountAdGM_Text");
    hud->RwdGadge_Heading = eng::FindWidget<eng::Text>(root, "RwdGadge_Heading");
    hud->RwdGadge_Dispt = eng::FindWidget<eng::Text>(root, "RwdGadge_Dispt");
    hud->RnderImage_Obj = eng::FindWidget<eng::Image>(root, "RnderImage_Obj");
    hud->RenderImages = {"god_mode_star"};
  }
  // The handlers hold a Ref and ask it on each click, so a null or vanished HUD turns the button
  // into a no-op.
  eng::Ref<driving::UIManager> ref(hud);
  eng::OpBinder ops(layout->file());
  ops.Bind("UnlockCar_btnFun_InUIManager",
           [ref] {
             if (auto* h = ref.get()) h->UnlockCar_btnFun_InUIManager();
           })
      .Bind("UnlockCarPanel_Close_InUIManager",
            [ref] {
              if (auto* h = ref.get()) h->UnlockCarPanel_Close_InUIManager();
            })
      .Bind("UnlockCarPanel_Close_RwdVideoNotAvailable",
            [ref] {
              if (auto* h = ref.get()) h->UnlockCarPanel_Close_RwdVideoNotAvailable();
            })
      .Bind("UnlockGadgets_BtnFun", [] {
        // Looked up at the click, since the mode roots and their managers are built after these
        // panels.
        if (auto* gm = driving::GameManager::Instance.get()) gm->UnlockGadgets_BtnFun();
      });
  ops.BindArg("btnEvent", [ref](const std::string& name) {
    if (auto* h = ref.get()) h->btnEvent(name);
  });
  ops.Apply(root);
  return stage;
}

// Appends to Selected_Car without clearing it, so call it once per mode root. A root without a
// GameManager is left as it is.
void AttachRewardCars(eng::Scene& s, const driving::ModeLevels& mode,
                      const driving::CarCatalog& cars, GameObject* modeRoot,
                      const RewardStage& stage, const VehicleMaker& makeVehicle) {
  if (!modeRoot) return;
  // BuildMode returns its root switched off, so the search has to include inactive objects.
  auto* gm = modeRoot->GetComponentInChildren<driving::GameManager>(true);
  if (!gm) return;
  gm->UnlockCar_Panel = stage.unlockPanel;
  gm->UnlockCar_Btn = stage.unlockButton;
  gm->UnlockCar_Particles = stage.particles;
  gm->RewardedVideoNotAvailable_Panel = stage.notAvailablePanel;
  gm->UnlockDirectionLight = stage.unlockLight;
  gm->OtherDirectionLight = stage.sceneLight;
  gm->UnlockCamera = stage.unlockCamera;
  // A list of another length gets no cars at all, though the panels, lights and camera are already
  // handed over.
  if (mode.Selected_Car.size() != static_cast<size_t>(driving::kSelectedCarEntries)) return;
  const std::string rootName = driving::ModeRootName(mode.root);
  // Lent cars hang under the mode root and go off with it; the showcase models hang on the shared
  // stand and do not.
  GameObject* lent = s.CreateObject("RewardCars", modeRoot);
  for (int entry = 0; entry < driving::kSelectedCarEntries; ++entry) {
    const int idx = mode.Selected_Car[static_cast<size_t>(entry)];
    if (!cars.Has(idx)) {
      // An empty slot keeps the positions fixed: if entry 1 is not in the catalogue, entry 2 still
      // lands in slot 2.
      gm->Selected_Car.emplace_back();
      continue;
    }
    const driving::CarEntry& e = cars.cars[static_cast<size_t>(idx)];
    GameObject* g = nullptr;
    if (entry == driving::kRewardShowcase1 || entry == driving::kRewardShowcase2) {
      // Named by mode and car: several mode roots share the one stand.
      const std::string name =
          rootName + "_Showcase" + std::to_string(entry == driving::kRewardShowcase1 ? 1 : 2);
      if (stage.showcase) g = MakeShowcaseModel(s, e, name, stage.showcase);
    } else {
      // A lent car keeps its catalogue name, so the remote speed table finds it.
      g = makeVehicle(e, e.name, lent);
    }
    // Without a stand `g` is still null for a showcase entry, which also leaves an empty slot.
    gm->Selected_Car.emplace_back(g);
  }
}

}  // namespace scenes
