#include "puzzle/game/popups.h"

#include "engine/fresh_run.h"
#include "engine/ui.h"
#include "puzzle/game/puzzle_services.h"

PopupLock* PopupLock::instance = nullptr;
PopupGDPR* PopupGDPR::instance = nullptr;
static eng::FreshRun reset_([] {
  PopupLock::instance = nullptr;
  PopupGDPR::instance = nullptr;
});

void PopupLock::Awake() {
  instance = this;
}
void PopupLock::OnDestroy() {
  if (instance == this) instance = nullptr;
}
void PopupLock::ShowStarHaveText(const std::string& text) {
  if (starHaveText) starHaveText->text = text;
}

void PopupPause::HideRectBanner() {
  puzzle::services::HideRectBanner();
}

void PopupGDPR::Awake() {
  instance = this;
}
void PopupGDPR::OnDestroy() {
  if (instance == this) instance = nullptr;
}
