#pragma once
// Popups over the puzzle's screens, opened by id ("win", "lock", "notAvailable", "settings",
// "pause"), each fading or zooming in with UIAnimation.

#include <any>
#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/instance_slot.h"
#include "puzzle/game/ui_animation.h"

class Popup : public eng::Behaviour {
 public:
  enum class AnimType { Fade, Zoom };
  using Closed = std::function<void(bool cancelled, const std::any& data)>;

  bool canAndroidBackClosePopup = true;
  float animDuration = 0.25f;
  AnimType animType = AnimType::Zoom;
  AnimationCurve animCurve = AnimationCurve::Overshoot();
  eng::GameObject* animContainer = nullptr;
  bool isInitialized = false;
  bool isShowing = false;

  virtual void Initialize() { isInitialized = true; }
  void Show(std::any data = {}, Closed closed = {}, std::function<void()> action = {});
  void Hide(bool cancelled, std::any outData = {});
  void Hide() { Hide(false); }

 protected:
  virtual void OnShowing(const std::any& /*data*/) {}
  virtual void OnShowing(const std::function<void()>& /*action*/) {}
  virtual void OnHiding();

 private:
  Closed closed_;
};

struct PopupInfo {
  std::string popupId;
  Popup* popup = nullptr;
};

class PopupManager : public eng::Behaviour {
 public:
  // The scene's popup controller; null, with a warning, when none is registered.
  static PopupManager* Instance() { return instance.Required(); }

  std::vector<PopupInfo> popupInfos;
  std::vector<Popup*> activePopups;
  eng::GameObject* PopupLock = nullptr;

  void Show(const std::string& id) { Show(id, std::any{}, {}); }
  void Show(const std::string& id, std::any data) { Show(id, std::move(data), {}); }
  void Show(const std::string& id, std::any data, Popup::Closed closed);
  void Show(const std::string& id, std::function<void()> action);
  Popup* GetPopupById(const std::string& id) const;
  // The system back key: false when no popup is shown.
  bool CloseActivePopup();
  void OnPopupHiding(Popup* popup);
  void HideAllPopup();

 protected:
  void Awake() override;
  void Update() override;

 private:
  static inline eng::InstanceSlot<PopupManager> instance;
};
