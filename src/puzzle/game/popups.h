#pragma once
// The puzzle's plain popups: pack locked (with the player's star total), no rewarded ad
// available, settings, pause, and the consent notice.

#include <string>

#include "engine/instance_slot.h"
#include "puzzle/game/popup_manager.h"

namespace eng {
class Text;
}

class PopupLock : public Popup {
 public:
  static inline eng::InstanceSlot<PopupLock> instance;
  eng::Text* starHaveText = nullptr;
  void ShowStarHaveText(const std::string& text);

 protected:
  void Awake() override;
};

class PopupNotAvailable : public Popup {};
class PopupSettings : public Popup {};

class PopupPause : public Popup {
 public:
  void HideRectBanner();
};

class PopupGDPR : public Popup {
 public:
  static inline eng::InstanceSlot<PopupGDPR> instance;

 protected:
  void Awake() override;
};
