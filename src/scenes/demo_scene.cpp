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

eng::RectTransform* Place(eng::GameObject* go, glm::vec2 anchor, glm::vec2 size, glm::vec2 offset) {
  auto* rt = go->AddComponent<eng::RectTransform>();
  rt->Place(anchor, size, offset);
  return rt;
}

eng::Text* Label(eng::Scene& scene, const char* name, eng::GameObject* parent, glm::vec2 anchor,
                 glm::vec2 size, glm::vec2 offset, const std::string& text, float fontSize) {
  auto* go = scene.CreateObject(name, parent);
  Place(go, anchor, size, offset);
  auto* t = go->AddComponent<eng::Text>();
  t->text = text;
  t->fontSize = fontSize;
  return t;
}

eng::Button* MakeButton(eng::Scene& scene, const char* name, eng::GameObject* parent,
                        glm::vec2 offset, const char* label, eng::Text** labelOut) {
  auto* go = scene.CreateObject(name, parent);
  Place(go, {0.5f, 0.5f}, {360.0f, 120.0f}, offset);
  auto* img = go->AddComponent<eng::Image>();
  img->color = {0.18f, 0.45f, 0.85f, 1.0f};
  img->cornerRadius = 24.0f;
  auto* b = go->AddComponent<eng::Button>();
  auto* t = Label(scene, (std::string(name) + "Label").c_str(), go, {0.5f, 0.5f}, {340.0f, 100.0f},
                  {0.0f, 0.0f}, label, 48.0f);
  t->color = {1.0f, 1.0f, 1.0f, 1.0f};
  if (labelOut) *labelOut = t;
  return b;
}

void BuildDemo(eng::Scene& scene) {
  auto* canvasGo = scene.CreateObject("DemoCanvas");
  canvasGo->AddComponent<eng::RectTransform>()->Stretch();
  canvasGo->AddComponent<eng::Canvas>();

  auto* bg = scene.CreateObject("Background", canvasGo);
  bg->AddComponent<eng::RectTransform>()->Stretch();
  auto* bgImg = bg->AddComponent<eng::Image>();
  bgImg->color = {0.08f, 0.09f, 0.12f, 1.0f};
  bgImg->raycastTarget = false;

  Label(scene, "Title", canvasGo, {0.5f, 1.0f}, {1200.0f, 120.0f}, {0.0f, -120.0f},
        "Tightspot engine demo", 72.0f);

  auto* ctl = scene.CreateObject("DemoController")->AddComponent<DemoController>();

  auto* count = MakeButton(scene, "Count", canvasGo, {-300.0f, 60.0f}, "Count", nullptr);
  count->onClick.Add([ctl] { ctl->Count(); }, "Count");
  ctl->countText = Label(scene, "DemoCountText", canvasGo, {0.5f, 0.5f}, {300.0f, 120.0f},
                         {150.0f, 60.0f}, "0", 64.0f);

  eng::Text* pauseLabel = nullptr;
  auto* pause = MakeButton(scene, "Pause", canvasGo, {-300.0f, -120.0f}, "Pause", &pauseLabel);
  pause->onClick.Add([ctl] { ctl->TogglePause(); }, "Pause");
  ctl->pauseLabel = pauseLabel;

  Label(scene, "TimerCaption", canvasGo, {0.5f, 0.5f}, {300.0f, 80.0f}, {150.0f, -80.0f},
        "game seconds", 32.0f);
  ctl->timerText = Label(scene, "Timer", canvasGo, {0.5f, 0.5f}, {300.0f, 120.0f},
                         {150.0f, -150.0f}, "0", 64.0f);

  auto* status =
      Label(scene, "Status", canvasGo, {0.5f, 0.0f}, {600.0f, 100.0f}, {0.0f, 140.0f}, "", 56.0f);
  status->color = {0.4f, 0.9f, 0.5f, 1.0f};
  status->gameObject()->SetActive(false);
  ctl->status = status->gameObject();
}

}  // namespace

void scenes::BuildDemoScene(eng::Scene& scene) {
  BuildDemo(scene);
}
