// The Demo scene: a small screen that shows the engine at work, and the scene the app's own
// tests drive. A "Count" button raises the preference "DemoCount" (shown in "DemoCountText"), a
// repeating invoke counts game seconds into "Timer", a routine shows "Status" = "ready" after two
// seconds of game time, and "Pause" switches the time scale between 1 and 0.

#include <string>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "scenes/scene_list.h"

namespace {

constexpr const char* kCountKey = "DemoCount";

class DemoController : public eng::Behaviour {
 public:
  eng::Ref<eng::Text> countText;
  eng::Ref<eng::Text> timerText;
  eng::Ref<eng::GameObject> status;
  eng::Ref<eng::Text> pauseLabel;

  void Count() {
    int n = eng::PlayerPrefs::GetInt(kCountKey) + 1;
    eng::PlayerPrefs::SetInt(kCountKey, n);
    ShowCount();
  }

  void TogglePause() {
    bool paused = eng::Time::timeScale() == 0.0f;
    eng::Time::SetTimeScale(paused ? 1.0f : 0.0f);
    if (auto* l = pauseLabel.get()) l->text = paused ? "Pause" : "Resume";
    eng::Log::Info("[Demo] time scale {}", eng::Time::timeScale());
  }

 protected:
  void Awake() override {
    Op("Tick", [this] {
      ++seconds_;
      if (auto* t = timerText.get()) t->text = std::to_string(seconds_);
    });
  }
  // The count shows from the first frame on, also right after a relaunch.
  void OnEnable() override { ShowCount(); }
  void Start() override {
    InvokeRepeating("Tick", 1.0f, 1.0f);
    StartRoutine(ShowReady());
  }

 private:
  void ShowCount() {
    if (auto* t = countText.get()) t->text = std::to_string(eng::PlayerPrefs::GetInt(kCountKey));
  }
  eng::Routine ShowReady() {
    co_await eng::WaitForSeconds(2.0);
    if (auto* s = status.get()) {
      if (auto* t = s->GetComponent<eng::Text>()) t->text = "ready";
      s->SetActive(true);
    }
  }

  int seconds_ = 0;
};

// The screen is content/ui/demo.json; a refused file leaves the scene with its error panel.
void BuildDemo(eng::Scene& scene) {
  std::string error;
  auto layout = eng::LoadUiLayout("demo", &error);
  if (layout) error = layout->Require({"DemoCountText", "Timer", "Status"});
  if (!layout || !error.empty()) {
    eng::BuildLayoutErrorPanel(nullptr, error);
    return;
  }
  auto* canvasGo = layout->Build(nullptr);

  auto* ctl = scene.CreateObject("DemoController")->AddComponent<DemoController>();
  ctl->countText = eng::FindWidget<eng::Text>(canvasGo, "DemoCountText");
  ctl->timerText = eng::FindWidget<eng::Text>(canvasGo, "Timer");
  ctl->status = eng::FindWidget(canvasGo, "Status");
  ctl->pauseLabel = eng::FindWidget<eng::Text>(canvasGo, "Pause/PauseLabel");
  eng::OpBinder(layout->file())
      .Bind("Count", [ctl] { ctl->Count(); })
      .Bind("Pause", [ctl] { ctl->TogglePause(); })
      .Apply(canvasGo);
}

}  // namespace

void scenes::BuildDemoScene(eng::Scene& scene) {
  BuildDemo(scene);
}
