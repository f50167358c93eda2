/*
 * Registers the lock and consent popups for lookup, sets the star text and forwards the pause
 * popup's banner hiding.
 */
#include "puzzle/game/popups.h"

#include "engine/ui.h"
#include "puzzle/game/puzzle_services.h"

void PopupLock::Awake() {
  instance.Register(this);
}
void PopupLock::ShowStarHaveText(const std::string& text) {
  if (starHaveText) starHaveText->text = text;
}

void PopupPause::HideRectBanner() {
  puzzle::services::HideRectBanner();
}

void PopupGDPR::Awake() {
  instance.Register(this);
}
