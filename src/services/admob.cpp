/*
 * Hides the native-ad panel, shows the loading text and deactivates itself when enabled.
 */
#include "services/admob.h"

#include "engine/game_object.h"

void Admob::Awake() {
  if (nativeAdPanel) nativeAdPanel->SetActive(false);
  if (loadingText) loadingText->SetActive(true);
}

void Admob::OnEnable() {
  gameObject()->SetActive(false);
}
