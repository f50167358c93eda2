/*
 * Switches between full-screen pages by hiding the current one and showing the next in the same
 * call. Going forward records the page being left, while Back and Home pass `back`, which reverses
 * the swipe and adds nothing to the stack. Screen::Transition does the visible part by animating
 * position or alpha. Awake has to run first, as it hides the listed screens and opens the home
 * one. BackToModeSelection and BackToHome load another scene instead.
 */
#include "puzzle/game/screen_manager.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "puzzle/game/puzzle_services.h"
#include "puzzle/game/redevud_izi_game_manager.h"

// ---------------------------------------------------------------- Screen

eng::CanvasGroup* Screen::canvasGroup() const {
  return GetComponent<eng::CanvasGroup>();
}

void Screen::SetVisibility(bool v) {
  eng::CanvasGroup* g = canvasGroup();
  if (!g) g = gameObject()->AddComponent<eng::CanvasGroup>();
  g->alpha = v ? 1.0f : 0.0f;
  g->interactable = v;
  g->blocksRaycasts = v;
}

void Screen::Show(bool back, bool immediate) {
  Transition(showTransition, back, immediate, true);
}
void Screen::Hide(bool back, bool immediate) {
  Transition(hideTransition, back, immediate, false);
}

void Screen::Transition(TransitionInfo& info, bool back, bool immediate, bool show) {
  if (!info.animate) {
    SetVisibility(show);
    info.onTransition.Invoke();
    return;
  }
  // The screen has to be visible while it moves or fades, even on its way out; a hide switches it
  // off when the animation finishes.
  SetVisibility(true);
  float duration = immediate ? 0.0f : info.animationDuration;
  UIAnimation* anim = nullptr;
  if (info.animationType == TransitionInfo::AnimationType::Swipe) {
    auto* rt = GetComponent<eng::RectTransform>();
    float w = rt ? rt->RectSize().x : eng::UI::CanvasSize().x;
    float from = 0.0f, to = 0.0f;
    // At a width of 1080, going forward brings the new screen from 1080 to 0 while the old one
    // goes from 0 to -1080; `back` mirrors both.
    if (show) {
      from = back ? -w : w;
    } else {
      to = back ? w : -w;
    }
    anim = UIAnimation::PositionX(rt, from, to, duration);
    // A swipe leaves the screen opaque; only its place moves.
    if (auto* g = canvasGroup()) g->alpha = 1.0f;
  } else {
    anim = UIAnimation::Alpha(gameObject(), show ? 0.0f : 1.0f, show ? 1.0f : 0.0f, duration);
  }
  if (anim) {
    anim->style = info.animationStyle;
    anim->animationCurve = info.animationCurve;
    anim->startOnFirstFrame = true;
    anim->OnAnimationFinished = nullptr;
    if (!show) anim->OnAnimationFinished = [this](eng::GameObject*) { SetVisibility(false); };
    anim->Play();
  }
  // An immediate hide takes effect within this call instead of waiting for the animation's
  // callback.
  if (immediate && !show) SetVisibility(false);
  // Runs once the animation has been started, not when it ends.
  info.onTransition.Invoke();
}

// ---------------------------------------------------------------- ScreenManager

void ScreenManager::Awake() {
  instance.Register(this);
  backStack.clear();
  for (Screen* s : screens) {
    if (!s->canvasGroup()) s->gameObject()->AddComponent<eng::CanvasGroup>();
    s->Initialize();
    s->gameObject()->SetActive(true);
    s->Hide(false, true);
  }
  // With no current screen yet, nothing goes on the back stack and OnSwitchingScreens is not
  // called.
  Show(homeScreenId, false, true);
}

Screen* ScreenManager::GetScreenById(const std::string& id) const {
  for (Screen* s : screens)
    if (s->id == id) return s;
  eng::Log::Error("[ScreenTransitionController] No Screen exists with the id {}", id);
  return nullptr;
}

void ScreenManager::Show(const std::string& id) {
  // Asking for the current screen does nothing, so its transition is not replayed; the
  // three-argument form has no such check.
  if (CurrentScreenId() != id) Show(id, false, false);
}

void ScreenManager::Show(const std::string& id, bool back, bool immediate) {
  // Looked up before anything is hidden, so an unknown id leaves the current screen in place.
  Screen* next = GetScreenById(id);
  if (!next) {
    eng::Log::Error("[ScreenController] Could not find screen with the given screenId: {}", id);
    return;
  }
  if (currentScreen) {
    currentScreen->Hide(back, immediate);
    const std::string left = currentScreen->id;
    // An id is on the stack at most once: going main, levels, game gives [main, levels], and
    // leaving main forward again adds nothing.
    if (!back && std::find(backStack.begin(), backStack.end(), left) == backStack.end())
      backStack.push_back(left);
    if (OnSwitchingScreens) OnSwitchingScreens(left, id);
  }
  next->Show(back, immediate);
  currentScreen = next;
  if (OnShowingScreen) OnShowingScreen(id);
}

// The target is the caller's id, not the top of the stack. The top entry is popped last, so `id`
// stays valid even if it refers to that entry.
void ScreenManager::Back(const std::string& id) {
  if (backStack.empty()) {
    eng::Log::Warn("[ScreenController] There is no screen on the back stack to go back to.");
    return;
  }
  if (id.empty()) return;
  Show(id, true, false);
  backStack.pop_back();
}

void ScreenManager::Home() {
  if (CurrentScreenId() == homeScreenId) return;
  Show(homeScreenId, true, false);
  ClearBackStack();
}

void ScreenManager::BackToModeSelection() {
  // The offsets count on this scene having build index 10: 10 - 7 = 3 here and 10 - 8 = 2 in
  // BackToHome. Reordering the scenes breaks both.
  int here = gameObject()->scene() ? gameObject()->scene()->buildIndex() : 10;
  eng::SceneManager::LoadSceneAsync(here - 7);
  puzzle::services::ButtonSound();
}

void ScreenManager::BackToHome() {
  int here = gameObject()->scene() ? gameObject()->scene()->buildIndex() : 10;
  eng::SceneManager::LoadSceneAsync(here - 8);
  puzzle::services::ButtonSound();
  if (puzzle::services::IntAdsOffDuringTest() == 1 && puzzle::services::IsInterstitialAvailable())
    puzzle::services::ShowInterstitial();
  puzzle::services::HideRectBanner();
  auto* gm = RedevudIziGameManager::instance.get();
  if (gm && gm->CurrentLevel)
    puzzle::services::LogEvent("TJM_" + RedevudIziGameManager::GAME_MODE + "_L_" +
                               std::to_string(gm->CurrentLevel->levelStage) + "_Home_btn_click");
}
