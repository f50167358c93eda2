#pragma once
// The puzzle scene's full-screen pages ("screens") and their controller: a back stack, and
// slide or fade transitions played with UIAnimation. Screens are never deactivated; a hidden
// screen is see-through and takes no touch (its canvas group).

#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/instance_slot.h"
#include "puzzle/game/ui_animation.h"

namespace eng {
class CanvasGroup;
}

struct TransitionInfo {
  enum class AnimationType { Fade = 0, Swipe = 1 };
  bool animate = true;
  AnimationType animationType = AnimationType::Swipe;
  float animationDuration = 0.35f;
  UIAnimation::Style animationStyle = UIAnimation::Style::EaseOut;
  AnimationCurve animationCurve = AnimationCurve::Linear();
  eng::Event<> onTransition;
};

class Screen : public eng::Behaviour {
 public:
  std::string id;
  TransitionInfo showTransition;
  TransitionInfo hideTransition;

  virtual void Initialize() {}
  virtual void Show(bool back, bool immediate);
  virtual void Hide(bool back, bool immediate);
  void SetVisibility(bool v);
  eng::CanvasGroup* canvasGroup() const;

 protected:
  void Transition(TransitionInfo& info, bool back, bool immediate, bool show);
};

class ScreenManager : public eng::Behaviour {
 public:
  // The scene's screen controller; null, with a warning, when none is registered.
  static ScreenManager* Instance() { return instance.Required(); }

  std::string homeScreenId = "main";
  std::vector<Screen*> screens;
  std::vector<std::string> backStack;
  Screen* currentScreen = nullptr;
  std::function<void(const std::string& from, const std::string& to)> OnSwitchingScreens;
  std::function<void(const std::string& id)> OnShowingScreen;

  void Show(const std::string& id);
  void Show(const std::string& id, bool back, bool immediate);
  void Back(const std::string& id);
  void Home();
  void ClearBackStack() { backStack.clear(); }
  const std::string& HomeScreenId() const { return homeScreenId; }
  std::string CurrentScreenId() const { return currentScreen ? currentScreen->id : std::string(); }
  Screen* GetScreenById(const std::string& id) const;

  // Leaving the puzzle: mode selection (build index 3) or the main menu (2).
  void BackToModeSelection();
  void BackToHome();

 protected:
  void Awake() override;

 private:
  static inline eng::InstanceSlot<ScreenManager> instance;
};
