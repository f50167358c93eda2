#pragma once
// The two loading overlays the menus change scene through.
//
// FakeLoading fills its bar over a fixed wait (`slidingTime`), then loads `sceneIndex` in the
// background; the showing screen sets the wait, whether to load and the scene (the scene may
// still change while the bar fills: the value at the end of the wait counts). When the overlay
// carries a Loading, that one does the load, so the player sees the load's true progress after
// the wait. A scene that is not in this build is refused with one log line, and the overlay
// goes away so the screen stays usable.
//
// Loading shows a background load's true progress: the bar moves toward the load's progress by
// at most the frame's duration a second, and once it reaches 0.9 (the load's "built") it shows
// 1 and lets the scene activate.

#include <vector>

#include "engine/component.h"
#include "engine/instance_slot.h"
#include "engine/routine.h"
#include "engine/ui.h"

namespace eng {
class AsyncOperation;
}

// What the overlays asked for in this run, for the play scripts (`expect loading`, `expect
// progress`) and the tests. Reset with every fresh run.
struct LoadingRecord {
  // The scene index the last overlay asked for (-1: none yet), also when that scene is not in
  // the build and the overlay stayed.
  static int lastRequestedScene;
  // The scene of the last real-progress load, and its bar frame by frame: what the bar showed
  // and the load's own progress at that frame.
  struct Sample {
    float shown = 0.0f;
    float progress = 0.0f;
  };
  static int lastProgressScene;
  static std::vector<Sample> lastProgress;
  static void Requested(int sceneIndex);
};

class Loading : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<Loading> instance;

  eng::Ref<eng::GameObject> LoaderUI;
  eng::Ref<eng::Slider> progressSlider;

  // Loads `sceneIndex` (single) in the background with the true progress shown. False when the
  // scene is not in the build (logged; nothing shown).
  bool LoadScene(int sceneIndex);
  bool loading() const { return op_ != nullptr; }

 protected:
  void Awake() override;
  void OnDisable() override;

 private:
  eng::Routine Run(std::shared_ptr<eng::AsyncOperation> op);
  std::shared_ptr<eng::AsyncOperation> op_;
};

class FakeLoading : public eng::Behaviour {
 public:
  eng::Ref<eng::Slider> LoadingSlider;
  float slidingTime = 5.0f;
  bool ShowRectBanner = false;
  bool nextSceneLoad = false;
  int sceneIndex = -1;
  eng::Ref<Loading> loader;  // does the load when set (the same overlay's real-progress bar)

  // Loads `sceneIndex` in the background (through `loader` when there is one).
  void LoadNextScene();
  void MrectAd();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  eng::Routine Flow();
  float elapsed_ = 0.0f;
  bool filling_ = false;
};

// Wires a menu's loading overlay built from its layout: a Loading on the true progress
// ("LoaderUI", "ProgressSlider") and, on the same object, the FakeLoading the screen starts
// ("LoadingSlider"; it shows the rectangle banner and has the Loading do the load).
FakeLoading* WireLoadingOverlay(eng::GameObject* overlay);
