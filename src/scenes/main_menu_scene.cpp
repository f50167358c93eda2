// The "MainMenu" scene (content/ui/main_menu.json): the main menu's panels and its controller,
// the settings panel, the loading overlay with its true-progress bar, the reward-car offer and
// the seven-day reward calendar (content/ui/daily_rewards.json), which opens by itself on the
// very first run and whenever a reward waits.
//
// The scene is built in steps, so that a background load of it shows its progress: the layouts
// and widgets first, then the controllers, then the calendar, then the wake-up.

#include <charconv>
#include <memory>
#include <string>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "extras/sound_on_off.h"
#include "frontend/daily_rewards.h"
#include "frontend/loading.h"
#include "frontend/main_menu.h"
#include "frontend/menu_manager.h"
#include "scenes/daily_rewards_panel.h"
#include "scenes/particle_effects.h"
#include "scenes/particle_looks.h"
#include "scenes/scene_list.h"

namespace {

// Loads and checks the main menu's layout, then leaves the rest to build steps that share one
// Built record. WireMenu adds the controllers, fills their widget references and binds the
// layout's operations to them; AddCalendar then puts the reward calendar over the finished canvas.
// The holder stays inactive through both, and the last step switches it on, so the controllers
// wake with their references filled.
constexpr int kCalendarSortingOrder = 10;  // over the menu and its offer

// What the build steps pass on to each other. Each step's lambda holds a shared_ptr to one Built,
// which keeps the layout alive until the last of them is gone. The two object pointers are plain:
// the objects belong to the scene, not to this record.
struct Built {
  std::shared_ptr<const eng::UiLayout> layout;
  eng::GameObject* holder = nullptr;
  eng::GameObject* canvas = nullptr;
};

// Needs the canvas built and the holder still inactive. The controllers are added first and the
// operations bound last, because the lambdas capture plain pointers to the controllers, which must
// therefore live as long as the buttons that call them. A widget is looked up by its bare name or
// by a path such as "Panels/Loading", which tells apart widgets whose own names are not distinct
// enough.
void WireMenu(const Built& b) {
  eng::GameObject* canvas = b.canvas;
  FakeLoading* fake = WireLoadingOverlay(eng::FindWidget(canvas, "Panels/Loading"));

  auto* mm = b.holder->AddComponent<MainMenu>();
  mm->panelContainer = eng::FindWidget(canvas, "Panels");
  mm->loadingScreen = fake;
  mm->TotalScore = eng::FindWidget<eng::Text>(canvas, "TotalScore");
  mm->CountAd_Text = eng::FindWidget<eng::Text>(canvas, "UnlockCar_Panel/CountAd_Text");
  mm->OutOfAdCounter_Text =
      eng::FindWidget<eng::Text>(canvas, "UnlockCar_Panel/OutOfAdCounter_Text");
  mm->UnlockCarHead_Text = eng::FindWidget<eng::Text>(canvas, "UnlockCarHead_Text");
  mm->Selected_Car = {eng::Ref<eng::GameObject>(eng::FindWidget(canvas, "CarDisplay_0")),
                      eng::Ref<eng::GameObject>(eng::FindWidget(canvas, "CarDisplay_1"))};
  mm->UnlockCar_Panel = eng::FindWidget(canvas, "UnlockCar_Panel");
  mm->UnlockCar_Btn = eng::FindWidget(canvas, "UnlockCar_Btn");
  mm->UnlockCar_Particles = eng::FindWidget(canvas, "UnlockCar_Particles");
  scenes::AddUiEffect(mm->UnlockCar_Particles.get(), scenes::ParticleLook("UnlockConfetti"));

  eng::GameObject* settings = eng::FindWidget(canvas, "SettingsPanel");
  // This controller sits on the settings panel itself. Its sliders and steering option are looked
  // up from that panel, but the play button and the other panels lie outside it and are looked up
  // from the whole canvas.
  auto* menu = settings->AddComponent<MenuManager>();
  menu->PlayBaseBtn = eng::FindWidget(canvas, "MainPanel/Play");
  menu->MainPanel = eng::FindWidget(canvas, "MainPanel");
  menu->Settings = settings;
  menu->Exit = eng::FindWidget(canvas, "ExitPanel");
  menu->MusicSlider = eng::FindWidget<eng::Slider>(settings, "MusicSlider");
  menu->SoundSlider = eng::FindWidget<eng::Slider>(settings, "SoundSlider");
  menu->SteerOption = eng::FindWidget(settings, "SteerOption");

  auto* onOff = settings->AddComponent<SoundOnOff>();
  onOff->SoundOn_btn = eng::FindWidget<eng::Button>(settings, "SoundOn");
  onOff->SoundOff_btn = eng::FindWidget<eng::Button>(settings, "SoundOff");
  onOff->MusicOn_btn = eng::FindWidget<eng::Button>(settings, "MusicOn");
  onOff->MusicOff_btn = eng::FindWidget<eng::Button>(settings, "MusicOff");

  // A BindArg handler receives the text after the operation's colon, so "SteerValue:1" reaches its
  // lambda as "1"; a Bind handler takes no argument.
  eng::OpBinder(b.layout->file())
      .BindArg("btnEvents", [mm](const std::string& name) { mm->btnEvents(name); })
      .Bind("Exit", [mm] { mm->Exit(); })
      .Bind("GetSomeCoins_ByRwdV", [mm] { mm->GetSomeCoins_ByRwdV(); })
      .Bind("AdCoinCash", [mm] { mm->AdCoinCash(); })
      .Bind("UnlockCar_BtnFun", [mm] { mm->UnlockCar_BtnFun(); })
      .Bind("UnlockCarPanel_Close", [mm] { mm->UnlockCarPanel_Close(); })
      .BindArg("SteerValue",
               [menu, file = b.layout->file()](const std::string& arg) {
                 int option = 0;
                 const char* end = arg.data() + arg.size();
                 auto [p, ec] = std::from_chars(arg.data(), end, option);
                 // The whole argument must be one number that fits an int. "2" goes through; "2x"
                 // stops before `end`, and an empty or too large number sets `ec`, so these are
                 // logged and SteerValue is not called.
                 if (ec == std::errc() && p == end && !arg.empty()) {
                   menu->SteerValue(option);
                 } else {
                   eng::Log::Error("{}: \"SteerValue:{}\" does not name a steering option", file,
                                   arg);
                 }
               })
      .BindArg("CrossBtn", [menu](const std::string& p) { menu->CrossBtn(p); })
      .Bind("PlayBtn", [menu] { menu->PlayBtn(); })
      .Bind("SoundOn", [onOff] { onOff->SoundOn(); })
      .Bind("SoundOff", [onOff] { onOff->SoundOff(); })
      .Bind("MusicOn", [onOff] { onOff->MusicOn(); })
      .Bind("MusicOff", [onOff] { onOff->MusicOff(); })
      .Apply(canvas);
}

// Runs after WireMenu and before the wake-up, so the calendar is trimmed to fit the menu while the
// holder is still inactive. The lookups in the calendar's layout are null-checked, as the menu's
// Require list does not cover its widgets.
void AddCalendar(const Built& b) {
  eng::GameObject* calendarRoot = nullptr;
  std::string error;
  auto* mgr = scenes::BuildDailyRewardsPanel(b.holder, &error, &calendarRoot);
  if (!mgr) {
    // The menu plays on without its calendar; the panel says why.
    eng::BuildLayoutErrorPanel(b.holder, error, kCalendarSortingOrder);
    // Ends this step alone: the wake-up step is already queued and still switches the menu on.
    return;
  }
  // The menu has its own background and coin bar: the calendar brings only its panel and its
  // open button, and pays into the menu's coin total.
  if (auto* bg = eng::FindWidget(calendarRoot, "Background")) bg->SetActive(false);
  if (auto* bar = eng::FindWidget(calendarRoot, "CoinsBar")) bar->SetActive(false);
  if (auto* c = calendarRoot->GetComponent<eng::Canvas>()) c->sortingOrder = kCalendarSortingOrder;
  if (auto* open = eng::FindWidget<eng::RectTransform>(calendarRoot, "OpenRewards"))
    open->anchoredPosition = {40.0f, -160.0f};
  // This is the same label MainMenu holds as TotalScore, so both controllers refer to one text and
  // the calendar's own coin bar can stay hidden.
  mgr->coinsText = eng::FindWidget<eng::Text>(b.canvas, "TotalScore");
}

}  // namespace

// Only the load, the check and the canvas happen in this call; the wiring is queued. Require
// returns an empty string when every listed path is found. WireMenu uses its lookups without null
// checks, so a widget newly used there belongs in this list too.
void scenes::BuildMainMenu(eng::Scene& scene) {
  std::string error;
  auto layout = eng::LoadUiLayout("main_menu", &error);
  if (layout)
    error = layout->Require({"Panels",
                             "Panels/MainPanel",
                             "Panels/SettingsPanel",
                             "Panels/ExitPanel",
                             "Panels/Loading",
                             "Loading/LoadingSlider",
                             "Loading/LoaderUI",
                             "Loading/ProgressSlider",
                             "TotalScore",
                             "SettingsPanel/MusicSlider",
                             "SettingsPanel/SoundSlider",
                             "SettingsPanel/SteerOption",
                             "SoundOn",
                             "SoundOff",
                             "MusicOn",
                             "MusicOff",
                             "UnlockCar_Panel",
                             "UnlockCar_Panel/CountAd_Text",
                             "UnlockCar_Panel/OutOfAdCounter_Text",
                             "UnlockCarHead_Text",
                             "CarDisplay_0",
                             "CarDisplay_1",
                             "UnlockCar_Btn",
                             "UnlockCar_Particles",
                             "MainPanel/Play",
                             "ExitPanel"});
  if (!layout || !error.empty()) {
    eng::BuildLayoutErrorPanel(nullptr, error);
    return;
  }
  // Everything is wired before the menu wakes: build it under an inactive holder.
  auto b = std::make_shared<Built>();
  b->layout = layout;
  b->holder = scene.CreateObject("MainMenu");
  b->holder->SetActive(false);
  b->canvas = layout->Build(b->holder);
  // The steps capture `b` by value, since this function's locals may be gone when they run. Their
  // order matters: the wake-up must stay last, or the controllers would start with empty
  // references.
  scene.AddBuildStep([b](eng::Scene&) { WireMenu(*b); });
  scene.AddBuildStep([b](eng::Scene&) { AddCalendar(*b); });
  scene.AddBuildStep([b](eng::Scene&) { b->holder->SetActive(true); });
}
