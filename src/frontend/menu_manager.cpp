#include "frontend/menu_manager.h"
#include "platform/browser.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "services/sound_manager.h"

namespace {

constexpr const char* kListener = "MenuManager";

// A stored volume outside 0..1 (or not a number) is a bad value: it reads as full volume and
// is named in the log, so a broken store never leaves the game silent or deafening.
float StoredVolume(const char* key) {
  const float v = eng::PlayerPrefs::GetFloat(key, 1.0f);
  if (std::isfinite(v) && v >= 0.0f && v <= 1.0f) return v;
  eng::Log::Warn("[MenuManager] preference \"{}\" holds {} (not a volume in 0..1): using 1", key,
                 v);
  return 1.0f;
}

void Apply(eng::AudioSource* source, float v) {
  if (!source) return;
  source->SetVolume(v);
  source->SetMute(v < 0.1f);
}

}  // namespace

void MenuManager::Awake() {
  // The sliders live and die with this panel's scene, so the listeners never outlive it.
  if (auto* s = MusicSlider.get()) s->onValueChanged.Add([this](float) { SetMusic(); }, kListener);
  if (auto* s = SoundSlider.get()) s->onValueChanged.Add([this](float) { SetSound(); }, kListener);
}

void MenuManager::Start() {
  // The run's sound manager owns the two sources, unless the scene gave others.
  if (auto* sm = SoundManager::instance.get()) {
    if (!MusicSource) MusicSource = sm->musicSource;
    if (!SoundSource) SoundSource = sm->soundSource;
  }
  if (eng::PlayerPrefs::GetInt("DefaultSteer") == 0) eng::PlayerPrefs::SetInt("steer", 1);
  LoadVolumes();
  ShowSteer();
}

void MenuManager::LoadVolumes() {
  float music = 1.0f, sound = 1.0f;
  if (eng::PlayerPrefs::GetInt("FirstCycle") != 0) {
    music = StoredVolume("music");
    sound = StoredVolume("sound");
  } else {
    eng::PlayerPrefs::SetFloat("music", 1.0f);
    eng::PlayerPrefs::SetFloat("sound", 1.0f);
  }
  if (auto* s = MusicSlider.get()) s->SetValueWithoutNotify(music);
  if (auto* s = SoundSlider.get()) s->SetValueWithoutNotify(sound);
  Apply(MusicSource, music);
  Apply(SoundSource, sound);
}

void MenuManager::SetMusic() {
  eng::PlayerPrefs::SetInt("FirstCycle", 1);
  const float v = MusicSlider.get() ? MusicSlider->value() : 1.0f;
  Apply(MusicSource, v);
  eng::PlayerPrefs::SetFloat("music", v);
  LoadVolumes();
}

void MenuManager::SetSound() {
  eng::PlayerPrefs::SetInt("FirstCycle", 1);
  const float v = SoundSlider.get() ? SoundSlider->value() : 1.0f;
  Apply(SoundSource, v);
  eng::PlayerPrefs::SetFloat("sound", v);
  LoadVolumes();
}

eng::Image* MenuManager::OptionImage(int option) const {
  // The images stand in the order option 1, option 0, option 2.
  static constexpr int kPlace[3] = {1, 0, 2};
  auto* parent = SteerOption.get();
  if (!parent || option < 0 || option > 2) return nullptr;
  const size_t place = static_cast<size_t>(kPlace[option]);
  const auto& kids = parent->children();
  return place < kids.size() ? kids[place]->GetComponent<eng::Image>() : nullptr;
}

void MenuManager::ShowSteer() {
  const int steer = eng::PlayerPrefs::GetInt("steer");
  if (steer < 0 || steer > 2) return;  // not an option: the images stay as they are
  for (int k = 0; k < 3; ++k)
    if (auto* img = OptionImage(k))
      img->color =
          k == steer ? SteerSprite[static_cast<size_t>(k)] : SteerImages[static_cast<size_t>(k)];
}

void MenuManager::SteerValue(int option) {
  eng::PlayerPrefs::SetInt("DefaultSteer", 1);
  eng::PlayerPrefs::SetInt("steer", option);
  if (option >= 0 && option <= 2) eng::PlayerPrefs::SetInt("SteerValue", option);
  ShowSteer();
}

eng::GameObject* MenuManager::PanelNamed(std::string_view which) const {
  if (which == "setting") return Settings.get();
  if (which == "exit") return Exit.get();
  return nullptr;
}

void MenuManager::BtnEvent(std::string_view which) {
  eng::GameObject* panel = PanelNamed(which);
  if (!panel) return;
  if (auto* m = MainPanel.get()) m->SetActive(false);
  panel->SetActive(true);
}

void MenuManager::CrossBtn(std::string_view which) {
  if (auto* p = PanelNamed(which)) p->SetActive(false);
  if (auto* m = MainPanel.get()) m->SetActive(true);
}

void MenuManager::PlayBtn() {
  eng::SceneManager::LoadScene(kMainScene);
}

void MenuManager::MoreAppslink() {
  platform::Browser::OpenSetting("links.maker");
}

void MenuManager::ExitGame() {
  if (auto* e = eng::Engine::Current()) e->Quit();
}
