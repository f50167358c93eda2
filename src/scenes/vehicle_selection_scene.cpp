// The "VehicleSelection" scene: the twelve player cars of content/cars.json on a turntable under
// the screen of content/ui/vehicle_selection.json, with the profile bar over it. Prices are this
// screen's content; the rating bars come from each car's handling (brake force, steering and
// power for its mass), scaled so that the best car of the list fills a bar.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "driving/model/car_catalog.h"
#include "engine/game_object.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "frontend/coins_profile.h"
#include "frontend/vehicle_selection.h"
#include "scenes/profile_panel.h"
#include "scenes/scene_list.h"
#include "scenes/vehicle_look.h"

namespace {

using eng::GameObject;

// Indexed like the catalogue's cars: car 0 is free and car 11 costs 4000. If kPlayerCars grows
// without new entries here, the extra cars get price 0, because missing initialisers are zero.
constexpr std::array<int32_t, driving::CarCatalog::kPlayerCars> kPrices = {
    0, 500, 800, 1000, 1200, 1500, 1800, 2000, 2500, 3000, 3500, 4000};

glm::vec4 ToVec(const driving::Color& c) {
  return {c.r, c.g, c.b, c.a};
}

// Creates one coloured Shape. The position is local to the parent; with a null parent, as for the
// floor, the object stands at the top of the scene.
GameObject* Part(eng::Scene& s, const char* name, GameObject* parent, eng::Shape::Kind kind,
                 glm::vec3 at, glm::vec3 size, glm::vec4 color) {
  GameObject* g = s.CreateObject(name, parent);
  g->transform.localPosition = at;
  auto* sh = g->AddComponent<eng::Shape>();
  sh->kind = kind;
  sh->size = size;
  sh->color = color;
  return g;
}

// A car's stand-in from its record: its body size and colour, a cabin in a darker shade (taller on
// the heavier cars), its wheels where its wheelbase and track put them.
GameObject* BuildCarModel(eng::Scene& s, GameObject* turntable, const driving::CarEntry& e) {
  using K = eng::Shape::Kind;
  const driving::CarHandling& h = e.handling;
  // The parts hang directly from this object because DressShowcaseCar hides the Shapes of direct
  // children only; a part nested deeper would show through the model.
  GameObject* car = s.CreateObject(e.name, turntable);
  // The lower body takes 55% of the height and the cabin fills the top. With height 1.0 and centre
  // 0.8, the body box is centred at 0.6 and spans 0.325 to 0.875, while a 0.4 cabin is centred at
  // 1.05 and spans 0.85 to 1.25. The small overlap leaves no gap between them.
  const glm::vec3 body{h.bodySize.x, h.bodySize.y * 0.55f, h.bodySize.z};
  const glm::vec4 paint = ToVec(e.color);
  Part(s, "Body", car, K::Box, {0, h.bodyCenter.y - h.bodySize.y * 0.2f, 0}, body, paint);
  const glm::vec4 glass{paint.x * 0.35f, paint.y * 0.35f, paint.z * 0.35f, 1.0f};
  const float cabinH = h.bodySize.y * (h.mass > 1500.0f ? 0.5f : 0.4f);
  Part(s, "Cabin", car, K::Box, {0, h.bodyCenter.y + h.bodySize.y * 0.25f, -h.bodySize.z * 0.05f},
       {h.bodySize.x * 0.82f, cabinH, h.bodySize.z * 0.48f}, glass);
  for (int i = 0; i < 4; ++i) {
    // The low bit of i picks the side and the high bit the axle. With track 1.6 and wheelbase 2.6,
    // wheel 1 is at x 0.8, z -1.3 and wheel 2 at x -0.8, z 1.3. A height of one radius rests the
    // wheel on the car's zero level.
    const glm::vec3 at{(i % 2 ? 0.5f : -0.5f) * h.track, h.wheelRadius,
                       (i / 2 ? 0.5f : -0.5f) * h.wheelbase};
    Part(s, "Wheel", car, K::Wheel, at, {h.wheelRadius * 2.0f, 0.3f, h.wheelRadius * 2.0f},
         {0.08f, 0.08f, 0.09f, 1});
  }
  // In the window the car is its model; the boxes above stand in headless or without one.
  scenes::DressShowcaseCar(s, e.name, car);
  return car;
}

// Holds raw scores while RateCars gathers them, then bar fills from 0.2 to 1.
struct Ratings {
  float brake, handling, power;
};

// Works in two passes, since no share can be known until the best value of each rating has been
// found over the whole list. The three ratings are scaled separately, so different cars may fill
// different bars.
std::vector<Ratings> RateCars(const driving::CarCatalog& cars) {
  std::vector<Ratings> raw;
  // Starts just above zero so that the division below stays defined even if every car scores 0 in
  // a rating.
  Ratings best{1e-6f, 1e-6f, 1e-6f};
  // Stops at the first index the catalogue lacks, so the result can be shorter than kPlayerCars.
  // The scene reads a rating for each player car and therefore checks the last index before it
  // calls this.
  for (int i = 0; i < driving::CarCatalog::kPlayerCars && cars.Has(i); ++i) {
    const driving::CarHandling& h = cars.cars[static_cast<size_t>(i)].handling;
    // Keeps a zero or tiny mass in the record from blowing up the divisions.
    const float mass = std::max(h.mass, 1.0f);
    // Braking is force per mass, while handling falls only with the square root: four times the
    // mass halves it. Power adds top speed to the force per mass, so motor force 6000, mass 1500
    // and top speed 150 give 4 + 1.5 = 5.5.
    Ratings r{h.brakeForce / mass, h.steerAngle * h.tyreGrip / std::sqrt(mass),
              h.motorForce / mass + cars.cars[static_cast<size_t>(i)].topSpeed / 100.0f};
    best = {std::max(best.brake, r.brake), std::max(best.handling, r.handling),
            std::max(best.power, r.power)};
    raw.push_back(r);
  }
  // The best car of the list fills a bar; the others by their share, never under a fifth.
  for (Ratings& r : raw)
    r = {std::max(r.brake / best.brake, 0.2f), std::max(r.handling / best.handling, 0.2f),
         std::max(r.power / best.power, 0.2f)};
  return raw;
}

// "3" gives 3. from_chars leaves the value alone when it finds no number or one too large, so such
// text gives -1.
int ParseIndex(const std::string& arg) {
  int i = -1;
  std::from_chars(arg.data(), arg.data() + arg.size(), i);
  return i;
}

}  // namespace

// Checks the catalogue and the layout before it creates any showroom object, so a refusal leaves
// just an error panel. Then it builds the showroom, fills the screen component car by car, binds
// the buttons and finally wakes the screen.
void scenes::BuildVehicleSelection(eng::Scene& scene) {
  driving::CarCatalog cars;
  std::vector<std::string> errors;
  // The second test covers a file that loads but is too short; the car loop below indexes up to
  // the last player car without a check of its own.
  if (!driving::LoadCarCatalog(driving::DefaultCarCatalogPath(), &cars, &errors) ||
      !cars.Has(driving::CarCatalog::kPlayerCars - 1)) {
    std::string msg = "The car file " + driving::DefaultCarCatalogPath() + " was refused:";
    // At most five errors are listed, to keep the panel readable.
    for (size_t i = 0; i < errors.size() && i < 5; ++i) msg += "\n" + errors[i];
    if (errors.empty()) msg += "\nit holds fewer than 12 player cars";
    eng::BuildLayoutErrorPanel(nullptr, msg);
    return;
  }
  std::string error;
  auto layout = eng::LoadUiLayout("vehicle_selection", &error);
  if (layout)
    error = layout->Require(
        {"TotalScore",
         "CarValue",
         "CarName",
         "Brake",
         "Handling",
         "Power",
         "Lock",
         "Buy",
         "Price",
         "nextButton",
         "UnlockCar_Btn",
         "UnlockCar_Btn/CountAd_Text",
         "TestDrive_btn",
         "BuyCarDLG",
         "NoCashDLG",
         "RewardedPanel",
         "GetCoin_text",
         "GotCoins_Panel",
         "GotCoin_text",
         "NotRewardedVideo",
         "Thumbs",
         "Loading",
         "Loading/LoadingBar",
         "Loading/LoadingText"},
        {"CarThumb", "CarThumb/LockIcon", "CarThumb/Swatch", "CarThumb/ThumbNumber"});
  // A failed load gives no layout, while a missing widget gives a layout and an error text. Both
  // must stop here, because widgets such as Thumbs and Loading are used later without a null test.
  if (!layout || !error.empty()) {
    eng::BuildLayoutErrorPanel(nullptr, error);
    return;
  }

  // The showroom: a camera on the turntable, the sun, the rings around it.
  GameObject* camGo = scene.CreateObject("Main Camera");
  camGo->transform.SetPosition({4.6f, 2.5f, 7.4f});
  camGo->transform.LookAt({0.0f, 0.6f, 0.0f});
  auto* camera = camGo->AddComponent<eng::Camera>();
  camera->fieldOfView = 45.0f;
  GameObject* sunGo = scene.CreateObject("Sun");
  auto* sun = sunGo->AddComponent<eng::Light>();
  Part(scene, "Floor", nullptr, eng::Shape::Kind::Plane, {0, 0, 0}, {40, 1, 40},
       {0.16f, 0.17f, 0.21f, 1});
  GameObject* turntable = Part(scene, "Turntable", nullptr, eng::Shape::Kind::Cylinder,
                               {0, 0.02f, 0}, {6.4f, 0.04f, 6.4f}, {0.27f, 0.29f, 0.35f, 1});
  turntable->AddComponent<CarRotate>();

  GameObject* ringsGo = scene.CreateObject("CarRings");
  // Inactive while its sets are filled, so CarRings does not wake to an empty list.
  ringsGo->SetActive(false);
  auto* rings = ringsGo->AddComponent<CarRings>();
  const std::array<glm::vec4, 4> ringColors = {glm::vec4{0.3f, 0.78f, 0.42f, 1},
                                               {0.96f, 0.62f, 0.16f, 1},
                                               {0.3f, 0.55f, 0.86f, 1},
                                               {0.85f, 0.3f, 0.3f, 1}};
  // All four sets occupy the same place, so only set 0 starts active. Within a set, ring 0 is 6.6
  // wide at height 0.05 and ring 1 is 7.2 wide at 0.06, both wider than the 6.4 turntable and
  // above its top at 0.04.
  for (int set = 0; set < 4; ++set) {
    std::vector<eng::Ref<GameObject>> objs;
    for (int r = 0; r < 2; ++r) {
      GameObject* ring =
          Part(scene, "Ring", ringsGo, eng::Shape::Kind::Ring, {0, 0.05f + 0.01f * r, 0},
               {6.6f + 0.6f * r, 0.05f, 6.6f + 0.6f * r}, ringColors[set]);
      ring->GetComponent<eng::Shape>()->emissive = true;
      ring->SetActive(set == 0);
      objs.emplace_back(ring);
    }
    rings->ringSets.push_back(objs);
  }
  ringsGo->SetActive(true);

  auto* sky = scene.CreateObject("SkyboxChanger")->AddComponent<SkyboxChanger>();
  sky->camera = camera;
  sky->sun = sun;
  sky->CitySkyBox = {{0.45f, 0.62f, 0.82f, 1.0f}, {1.0f, 1.0f, 1.0f}};
  sky->BossLvlSkyBox = {{0.16f, 0.06f, 0.12f, 1.0f}, {1.0f, 0.62f, 0.5f}};

  // The screen, wired under an inactive holder before it wakes.
  GameObject* holder = scene.CreateObject("VehicleSelection");
  holder->SetActive(false);
  GameObject* canvas = layout->Build(holder);
  auto* vs = holder->AddComponent<VehicleSelectionScreen>();
  const std::vector<Ratings> ratings = RateCars(cars);
  GameObject* thumbs = eng::FindWidget(canvas, "Thumbs");
  // One index ties everything together: catalogue record, price, rating, thumb and position in
  // carDetails. Skipping or reordering a car here would make a thumb select the wrong one.
  for (int i = 0; i < driving::CarCatalog::kPlayerCars; ++i) {
    const driving::CarEntry& e = cars.cars[static_cast<size_t>(i)];
    CarDetails d;
    // A child of the turntable, so the car turns with it.
    d.Car = BuildCarModel(scene, turntable, e);
    d.name = e.name;
    d.CarPrice = kPrices[static_cast<size_t>(i)];
    d.CarBrake_FillAmount = ratings[static_cast<size_t>(i)].brake;
    d.CarHandling_FillAmount = ratings[static_cast<size_t>(i)].handling;
    d.CarPower_FillAmount = ratings[static_cast<size_t>(i)].power;
    GameObject* thumb = layout->Instantiate("CarThumb", thumbs);
    // The fourth thumb gets "CarChangingButtons:3". The binding below receives the "3" and passes
    // it through ParseIndex, so the text after the colon must stay the zero-based index, although
    // the thumb shows 4.
    thumb->name = "CarChangingButtons:" + std::to_string(i);
    if (auto* b = thumb->GetComponent<eng::Button>()) b->operation = thumb->name;
    // The window shows the car's picture; without one, a car shape in its paint.
    if (auto* sw = eng::FindWidget<eng::Image>(thumb, "Swatch")) {
      sw->color = ToVec(e.color);
      sw->sprite = "car:" + std::to_string(i);
    }
    if (auto* n = eng::FindWidget<eng::Text>(thumb, "ThumbNumber")) n->text = std::to_string(i + 1);
    // Searched inside this thumb, since every thumb has a widget of that name.
    d.CarLock_Icon = eng::FindWidget(thumb, "LockIcon");
    // Stores a copy, so each field of d must be set before this line.
    vs->carDetails.push_back(d);
  }
  vs->TotalScore = eng::FindWidget<eng::Text>(canvas, "TotalScore");
  vs->CarValue = eng::FindWidget<eng::Text>(canvas, "CarValue");
  vs->CarName = eng::FindWidget<eng::Text>(canvas, "CarName");
  vs->GetCoin_text = eng::FindWidget<eng::Text>(canvas, "GetCoin_text");
  vs->GotCoin_text = eng::FindWidget<eng::Text>(canvas, "GotCoin_text");
  vs->CountAd_Text = eng::FindWidget<eng::Text>(canvas, "UnlockCar_Btn/CountAd_Text");
  vs->Brake = eng::FindWidget<eng::Image>(canvas, "Brake");
  vs->Handling = eng::FindWidget<eng::Image>(canvas, "Handling");
  vs->Power = eng::FindWidget<eng::Image>(canvas, "Power");
  // Each pair holds the address of a field and the widget that goes into it. The first entry
  // spells out std::pair and fixes the type for the rest, so only fields of that same type can
  // join the list.
  for (auto [field, name] : {std::pair{&vs->Lock, "Lock"},
                             {&vs->Buy, "Buy"},
                             {&vs->Price, "Price"},
                             {&vs->nextButton, "nextButton"},
                             {&vs->UnlockCar_Btn, "UnlockCar_Btn"},
                             {&vs->TestDrive_btn, "TestDrive_btn"},
                             {&vs->BuyCarDLG, "BuyCarDLG"},
                             {&vs->NoCashDLG, "NoCashDLG"},
                             {&vs->RewardedPanel, "RewardedPanel"},
                             {&vs->NotRewardedVideo, "NotRewardedVideo"},
                             {&vs->GotCoins_Panel, "GotCoins_Panel"}})
    *field = eng::FindWidget(canvas, name);

  // The bar and the text are then looked up within this object, matching the "Loading/..." paths
  // that the layout had to provide.
  GameObject* loadingGo = eng::FindWidget(canvas, "Loading");
  auto* loading = loadingGo->AddComponent<NewFakeLoadng>();
  loading->loadSceneTime = 3.0f;
  loading->loadingFillTime = 3.0f;
  loading->loadingBar = eng::FindWidget<eng::Image>(loadingGo, "LoadingBar");
  loading->loadingText = eng::FindWidget<eng::Text>(loadingGo, "LoadingText");
  loading->loadingTips = {"Every car drives the same levels: pick the one you like",
                          "Coins buy cars; a video can unlock one too"};
  vs->Loadingscreen = loading;

  auto* store = holder->AddComponent<ScutiManager>();
  // Shares the screen's coin text, so it must come after TotalScore has been looked up.
  store->CoinsText = vs->TotalScore;

  // Taken after the loop above has filled the fields; earlier they would be null, and the
  // HideDialog handlers would keep that null.
  GameObject* buy = vs->BuyCarDLG.get();
  GameObject* noCash = vs->NoCashDLG.get();
  // The handlers hold plain pointers, so the two components and both dialogs must live as long as
  // the buttons. All of them hang under holder. The thumbs already exist at this point, so Apply
  // covers them as well.
  eng::OpBinder(layout->file())
      .BindArg("CarChangingButtons",
               [vs](const std::string& arg) { vs->CarChangingButtons(ParseIndex(arg)); })
      .Bind("BackButton", [vs] { vs->BackButton(); })
      .Bind("CollectCointbtn", [vs] { vs->CollectCointbtn(); })
      .Bind("OpenStore", [store] { store->OpenStore(); })
      .Bind("ShowDialog", [vs] { vs->ShowDialog(); })
      .Bind("UnlockCar_BtnFun", [vs] { vs->UnlockCar_BtnFun(); })
      .Bind("SelectCar", [vs] { vs->SelectCar(); })
      .Bind("BuyCar", [vs] { vs->BuyCar(); })
      .Bind("HideDialog:BuyCarDLG", [vs, buy] { vs->HideDialog(buy); })
      .Bind("HideDialog:NoCashDLG", [vs, noCash] { vs->HideDialog(noCash); })
      .Bind("RewardedYes", [vs] { vs->RewardedYes(); })
      .Bind("Okbtn", [vs] { vs->Okbtn(); })
      .Apply(canvas);
  // The profile sits over the screen but under its dialogs and the loading overlay.
  if (GameObject* profile = scenes::BuildProfilePanel(canvas)) {
    // Finds where BuyCarDLG stands among the canvas's children; the profile takes that position.
    // With the dialog at 9, the profile goes to 9, ahead of it in the order. If the dialog is not
    // a direct child, the profile goes to position 0.
    int below = 0;
    for (size_t i = 0; i < canvas->childCount(); ++i)
      if (canvas->child(i) == buy) below = static_cast<int>(i);
    profile->SetSiblingIndex(below);
  }
  // Must stay last: the screen wakes here and needs its car list, widgets and loading overlay in
  // place.
  holder->SetActive(true);
}
