#pragma once
// The settings panel: music and sound sliders (stored under "music" and "sound", applied to the
// sound manager's two sources, a value below 0.1 mutes its source), the steering choice
// ("steer" 0, 1 or 2, "DefaultSteer" once chosen) and the panel buttons.
//
// The choice also goes to "SteerValue", the preference the car controls read (0 the wheel, 1
// the buttons, 2 the tilt), so the option the player picks is the steering the car uses. Only a
// choice writes it: a player who never opened the panel keeps the controls' own default.

#include <array>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/audio.h"
#include "engine/component.h"
#include "engine/ui.h"

class MenuManager : public eng::Behaviour {
 public:
  static constexpr int kMainScene = 2;

  eng::Ref<eng::GameObject> PlayBaseBtn, MainPanel, Settings, Exit;
  eng::Ref<eng::Slider> MusicSlider;
  eng::AudioSource* MusicSource = nullptr;
  eng::Ref<eng::Slider> SoundSlider;
  eng::AudioSource* SoundSource = nullptr;
  // Its three option images stand in the order option 1, option 0, option 2.
  eng::Ref<eng::GameObject> SteerOption;
  // The look of each option (by option number) when chosen, and when not.
  std::array<glm::vec4, 3> SteerSprite{glm::vec4{0.96f, 0.62f, 0.16f, 1.0f},
                                       glm::vec4{0.96f, 0.62f, 0.16f, 1.0f},
                                       glm::vec4{0.96f, 0.62f, 0.16f, 1.0f}};
  std::array<glm::vec4, 3> SteerImages{glm::vec4{0.2f, 0.24f, 0.33f, 1.0f},
                                       glm::vec4{0.2f, 0.24f, 0.33f, 1.0f},
                                       glm::vec4{0.2f, 0.24f, 0.33f, 1.0f}};

  // "setting" or "exit": hides MainPanel, shows Settings or Exit.
  void BtnEvent(std::string_view which);
  // Hides `panel` ("setting" / "exit", or any object given) and shows MainPanel.
  void CrossBtn(std::string_view which);
  void PlayBtn();
  void SteerValue(int option);
  void SetMusic();
  void SetSound();
  void MoreAppslink();
  void ExitGame();
  void RateUs() {}

  // The option image of option k (0..2) under SteerOption, or null.
  eng::Image* OptionImage(int option) const;

 protected:
  void Awake() override;
  void Start() override;

 private:
  void LoadVolumes();
  void ShowSteer();
  eng::GameObject* PanelNamed(std::string_view which) const;
};
