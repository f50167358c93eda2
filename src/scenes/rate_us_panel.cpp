/*
 * Loads the "rate_us" layout, checks that the widgets it relies on are there, builds it under the
 * HUD canvas and puts a RateUsNow on its root. A layout that fails either check ends in an error
 * panel and a null return. Button presses reach the component through a Ref that each handler
 * tests first, so a press after the component is gone does nothing.
 */
#include "scenes/rate_us_panel.h"

#include <string>

#include "driving/game_manager.h"
#include "driving/ui_manager.h"
#include "engine/game_object.h"
#include "engine/ui_layout.h"
#include "frontend/rate_us_now.h"

namespace scenes {

eng::GameObject* BuildRateUsPanel(eng::GameObject* hudCanvas) {
  std::string error;
  auto layout = eng::LoadUiLayout("rate_us", &error);
  if (layout)
    error = layout->Require({"RateUsPanel", "close", "InAppReviewRequest:1", "InAppReviewRequest:5",
                             "Stars", "Star_0", "Star_1", "Star_2", "Star_3", "Star_4"});
  if (!layout || !error.empty()) {
    eng::BuildLayoutErrorPanel(hudCanvas, error);
    return nullptr;
  }
  eng::GameObject* root = layout->Build(hudCanvas);
  auto* rate = root->AddComponent<RateUsNow>();
  // Appended in name order, so Stars[i] is the widget Star_i.
  for (int i = 0; i < 5; ++i)
    rate->Stars.emplace_back(eng::FindWidget(root, "Star_" + std::to_string(i)));
  rate->offstars = eng::FindWidget(root, "Stars");
  rate->panel = eng::FindWidget(root, "RateUsPanel");
  // The level-end panel the rating covered: 5 after the mode's last level, else 2.
  rate->showLevelEnd = [] {
    auto* ui = driving::UIManager::Instance.get();
    if (!ui) return;
    auto* gm = driving::GameManager::Instance.get();
    ui->activatingPanels(gm && gm->isLastLevel ? 5 : 2);
    ui->ShowRectBanners();
  };
  eng::Ref<RateUsNow> ref(rate);
  eng::OpBinder(layout->file())
      .BindArg("InAppReviewRequest",
               [ref](const std::string& arg) {
                 int stars = 0;
                 try {
                   // "5" gives 5. Text that does not start with a number, or is too large for an
                   // int, throws, and the press is dropped.
                   stars = std::stoi(arg);
                 } catch (...) {
                   return;
                 }
                 if (auto* r = ref.get()) r->InAppReviewRequest(stars);
               })
      .Bind("close",
            [ref] {
              if (auto* r = ref.get()) r->close();
            })
      .Apply(root);
  return rate->panel.get();
}

}  // namespace scenes
