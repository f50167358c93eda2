/*
 * Opens popups by id, stacks them in activePopups and runs their fade and zoom animations.
 * PopupManager finds the popup, pushes it and calls Popup::Show; Popup::Hide later reports back
 * through OnHiding, which takes it off the stack whether a button or the back key closed it.
 * isShowing flips at the start of both calls, while the game object stays active until the
 * fade-out ends.
 */
#include "puzzle/game/popup_manager.h"

#include <algorithm>

#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/ui.h"

// ---------------------------------------------------------------- Popup

void Popup::Show(std::any data, Closed closed, std::function<void()> action) {
  // Stored before the isShowing test: a second Show on an open popup replaces the close callback
  // but restarts no animation and calls no OnShowing.
  closed_ = std::move(closed);
  if (isShowing) return;
  isShowing = true;
  gameObject()->SetActive(true);
  if (auto* g = GetComponent<eng::CanvasGroup>()) {
    g->interactable = true;
    g->blocksRaycasts = true;
  }
  UIAnimation* fade = UIAnimation::Alpha(gameObject(), 0.0f, 1.0f, animDuration);
  fade->OnAnimationFinished = nullptr;
  fade->startOnFirstFrame = true;
  if (animType == AnimType::Fade) {
    fade->style = UIAnimation::Style::Linear;
    fade->Play();
  } else {
    fade->style = UIAnimation::Style::EaseOut;
    fade->Play();
    auto* rt = animContainer ? animContainer->GetComponent<eng::RectTransform>() : nullptr;
    if (rt) {
      for (auto* a : {UIAnimation::ScaleX(rt, 0.0f, 1.0f, animDuration),
                      UIAnimation::ScaleY(rt, 0.0f, 1.0f, animDuration)}) {
        a->style = UIAnimation::Style::Custom;
        a->animationCurve = animCurve;
        a->startOnFirstFrame = true;
        a->OnAnimationFinished = nullptr;
        a->Play();
      }
    }
  }
  OnShowing(data);
  OnShowing(action);
}

void Popup::Hide(bool cancelled, std::any outData) {
  if (!isShowing) return;
  isShowing = false;
  if (closed_) {
    // Moved out before the call, so it runs at most once per Show, and a callback that sets
    // closed_ again does not destroy the function being run.
    auto cb = std::move(closed_);
    closed_ = nullptr;
    cb(cancelled, outData);
  }
  // The fading popup takes no more touches.
  if (auto* g = GetComponent<eng::CanvasGroup>()) {
    g->interactable = false;
    g->blocksRaycasts = false;
  }
  UIAnimation* fade = UIAnimation::Alpha(gameObject(), 1.0f, 0.0f, animDuration);
  fade->style = UIAnimation::Style::EaseOut;
  fade->startOnFirstFrame = true;
  fade->OnAnimationFinished = [this](eng::GameObject* go) {
    // A popup shown again before the fade ends has isShowing set, and the old fade must not switch
    // it off.
    if (!isShowing) go->SetActive(false);
  };
  fade->Play();
  OnHiding();
}

void Popup::OnHiding() {
  if (PopupManager* pm = PopupManager::Instance()) pm->OnPopupHiding(this);
}

// ---------------------------------------------------------------- PopupManager

void PopupManager::Awake() {
  instance.Register(this);
  activePopups.clear();
  for (auto& info : popupInfos)
    if (info.popup) info.popup->Initialize();
}

Popup* PopupManager::GetPopupById(const std::string& id) const {
  for (auto& info : popupInfos)
    if (info.popupId == id) return info.popup;
  return nullptr;
}

void PopupManager::Show(const std::string& id, std::any data, Popup::Closed closed) {
  Popup* p = GetPopupById(id);
  if (!p) {
    eng::Log::Error("[PopupController] Popup with id {} does not exist", id);
    return;
  }
  activePopups.push_back(p);
  p->Show(std::move(data), std::move(closed));
}

void PopupManager::Show(const std::string& id, std::function<void()> action) {
  Popup* p = GetPopupById(id);
  if (!p) {
    eng::Log::Error("[PopupController] Popup with id {} does not exist", id);
    return;
  }
  activePopups.push_back(p);
  p->Show({}, {}, std::move(action));
}

bool PopupManager::CloseActivePopup() {
  if (activePopups.empty()) return false;
  Popup* top = activePopups.back();
  // A popup that refuses the back key still gives true, as one is open.
  if (top->canAndroidBackClosePopup) top->Hide(true);
  return true;
}

void PopupManager::OnPopupHiding(Popup* popup) {
  for (auto it = activePopups.rbegin(); it != activePopups.rend(); ++it) {
    if (*it == popup) {
      // base() of a reverse iterator points one past its element, hence the next: in A, B, A,
      // hiding A erases the last one.
      activePopups.erase(std::next(it).base());
      return;
    }
  }
}

void PopupManager::HideAllPopup() {
  // Hide erases from activePopups through OnPopupHiding, so the loop walks a copy.
  auto shown = activePopups;
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) (*it)->Hide(false);
}

void PopupManager::Update() {
  if (eng::Input::BackPressed()) CloseActivePopup();
}
