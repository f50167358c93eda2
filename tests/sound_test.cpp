// Sound: the manager's sources and stored volumes, the settings buttons and sliders, the siren
// and countdown sounds, the per-vehicle mute switch, and the shipped clips.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/ui.h"
#include "extras/m_vehicle_sound.h"
#include "services/sound_manager.h"
#include "extras/sound_on_off.h"
#include "extras/sound_sliders.h"
#include "support/services_test_support.h"

namespace {

using svctest::Frames;

class SoundTest : public ::testing::Test {
 protected:
  // A run on the store file in the temporary dir (so values survive a restart).
  SoundManager* Launch() {
    // The old engine must end before the new one starts, because its final flush writes the values
    // that the new run reads from the same store file.
    engine.reset();
    engine = svctest::MakeEngine(dir.path, eng::MakeSqlitePrefsBackend(dir.File("prefs.db")));
    SoundManager::Create();
    return SoundManager::instance;
  }
  // The settings panel's on/off buttons.
  SoundOnOff* Panel() {
    auto* go = eng::GameObject::Create("SettingsPanel");
    // The panel stays inactive until its four buttons are assigned. SoundOnOff sets their state
    // when it is enabled, and so must find them in place.
    go->SetActive(false);
    auto button = [&](const char* name) {
      auto* b = eng::GameObject::Create(name, go)->AddComponent<eng::Button>();
      return b;
    };
    auto* p = go->AddComponent<SoundOnOff>();
    p->SoundOn_btn = button("SoundOn");
    p->SoundOff_btn = button("SoundOff");
    p->MusicOn_btn = button("MusicOn");
    p->MusicOff_btn = button("MusicOff");
    go->SetActive(true);
    return p;
  }

  // Declared before the engine so that it is destroyed after it: the store file is closed before
  // its directory is removed.
  svctest::TempDir dir;
  std::unique_ptr<eng::Engine> engine;
};

TEST_F(SoundTest, TheFirstStartStoresTheDefaultVolumesOnTheTwoSources) {
  SoundManager* sm = Launch();
  ASSERT_NE(sm, nullptr);
  EXPECT_FLOAT_EQ(eng::PlayerPrefs::GetFloat("MusicVolume"), 0.3f);
  EXPECT_FLOAT_EQ(eng::PlayerPrefs::GetFloat("SoundVolume"), 0.5f);
  ASSERT_TRUE(sm->musicSource && sm->soundSource);
  EXPECT_EQ(sm->musicSource->gameObject()->name, "MusicSource");
  EXPECT_TRUE(sm->musicSource->loop);
  EXPECT_TRUE(sm->musicSource->playOnAwake);
  EXPECT_FALSE(sm->soundSource->loop);
  EXPECT_FLOAT_EQ(sm->musicSource->volume, 0.3f);
  EXPECT_FLOAT_EQ(sm->soundSource->volume, 0.5f);
  sm->backMusicPlay(sm->MainMenu);
  EXPECT_TRUE(sm->musicSource->isPlaying());
  EXPECT_EQ(eng::Audio::PlayCount("music_main_menu"), 1);
}

TEST_F(SoundTest, VolumesAndSwitchesSurviveARestart) {
  Launch();
  SoundOnOff* p = Panel();
  p->MusicOff();
  p->SoundOn();
  // One step up from the stored 0.5 gives the 0.6 expected after the restart.
  SoundManager::instance->IncreaseSoundVolume();
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Music"), 0);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Sound"), 1);

  SoundManager* sm = Launch();             // the engine ends with a flush; a new run reads the file
  EXPECT_FLOAT_EQ(sm->musicVolume, 0.0f);  // stored, so not replaced by the first-run value
  EXPECT_FLOAT_EQ(sm->soundVolume, 0.6f);
  EXPECT_FLOAT_EQ(sm->soundSource->volume, 0.6f);
  SoundOnOff* again = Panel();
  // The button of the current state is the one that cannot be pressed.
  EXPECT_TRUE(again->MusicOn_btn->interactable);
  EXPECT_FALSE(again->MusicOff_btn->interactable);
  EXPECT_FALSE(again->SoundOn_btn->interactable);
  EXPECT_TRUE(again->SoundOff_btn->interactable);
}

TEST_F(SoundTest, MusicOffThenOnGoesToZeroThenHalf) {
  SoundManager* sm = Launch();
  SoundOnOff* p = Panel();
  // CallOp finds the operation by its name as text, so renaming one is not caught by the compiler
  // and has to be matched here.
  p->CallOp("MusicOff");
  EXPECT_FLOAT_EQ(sm->musicVolume, 0.0f);
  EXPECT_FLOAT_EQ(eng::PlayerPrefs::GetFloat("MusicVolume"), 0.0f);
  EXPECT_FALSE(p->MusicOff_btn->interactable);
  p->CallOp("MusicOn");
  // Switching on does not bring back the earlier 0.3; it sets a fixed 0.5.
  EXPECT_FLOAT_EQ(sm->musicVolume, 0.5f);
  EXPECT_FLOAT_EQ(sm->musicSource->volume, 0.5f);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Music"), 1);
  p->CallOp("SoundOff");
  EXPECT_FLOAT_EQ(eng::PlayerPrefs::GetFloat("SoundVolume"), 0.0f);
  // The next visit shows the state.
  p->gameObject()->SetActive(false);
  // Hiding and showing the panel enables the component again, which is when the buttons are set
  // from the stored state.
  p->gameObject()->SetActive(true);
  EXPECT_FALSE(p->MusicOn_btn->interactable);
  EXPECT_TRUE(p->MusicOff_btn->interactable);
  EXPECT_TRUE(p->SoundOn_btn->interactable);
}

TEST_F(SoundTest, VolumeStepsStopAtTheEndsAndAreStoredEachTime) {
  SoundManager* sm = Launch();
  sm->musicVolumeChange(0.5f);
  for (float want : {0.6f, 0.7f, 0.8f, 0.9f, 1.0f}) {
    sm->IncreaseMusicVolume();
    EXPECT_FLOAT_EQ(eng::PlayerPrefs::GetFloat("MusicVolume"), want);
  }
  // The comparison is exact on purpose. Adding 0.1f again and again can drift off 1.0, so the
  // steps have to land on clean tenths.
  EXPECT_EQ(sm->musicVolume, 1.0f);
  sm->IncreaseMusicVolume();
  EXPECT_EQ(sm->musicVolume, 1.0f);
  // Down from the effects' first-run 0.5: five steps reach exactly 0, a sixth does nothing.
  for (int i = 0; i < 5; ++i) sm->DecreaseSoundVolume();
  EXPECT_EQ(sm->soundVolume, 0.0f);
  EXPECT_EQ(eng::PlayerPrefs::GetFloat("SoundVolume"), 0.0f);
  sm->DecreaseSoundVolume();
  EXPECT_EQ(sm->soundVolume, 0.0f);
  // A slider value off the tenths keeps its own steps.
  sm->musicVolumeChange(0.55f);
  // 0.55 goes to 0.45 and is not rounded to a tenth first. The result is compared with a tolerance
  // because neither value is exact in a float.
  sm->DecreaseMusicVolume();
  EXPECT_NEAR(sm->musicVolume, 0.45f, 1e-6f);
}

TEST_F(SoundTest, SlidersFollowTheStoreWhileEnabledAndLetGoWhenDisabled) {
  SoundManager* sm = Launch();
  auto* go = eng::GameObject::Create("MusicSlider");
  // Inactive while it is put together, so soundOption is already set when SoundSliders is enabled
  // and connects to the slider. Option 0 is the music volume.
  go->SetActive(false);
  auto* slider = go->AddComponent<eng::Slider>();
  // The count reaches 3 through the stored 0.3 set on enabling, then 0.8, then 0.2 while the
  // object is off. Only the last leaves the music volume alone.
  int others = 0;
  slider->onValueChanged.Add([&](float) { ++others; }, "Other");
  go->AddComponent<SoundSliders>()->soundOption = 0;
  go->SetActive(true);
  EXPECT_FLOAT_EQ(slider->value(), 0.3f);
  slider->SetValue(0.8f);
  EXPECT_FLOAT_EQ(sm->musicVolume, 0.8f);
  EXPECT_FLOAT_EQ(eng::PlayerPrefs::GetFloat("MusicVolume"), 0.8f);
  EXPECT_TRUE(eng::Log::RecentContains("Volum = 0.8"));
  go->SetActive(false);
  slider->SetValue(0.2f);
  EXPECT_FLOAT_EQ(sm->musicVolume, 0.8f);
  EXPECT_EQ(others, 3);  // the other listener stays connected
  go->SetActive(true);
  slider->SetValue(0.4f);
  EXPECT_FLOAT_EQ(sm->musicVolume, 0.4f);
  EXPECT_EQ(slider->onValueChanged.listeners().size(), 2u);  // connected once, not twice
}

TEST_F(SoundTest, TheSirenLeavesTheEffectsSourceAtHalfVolume) {
  SoundManager* sm = Launch();
  // 0.8 differs from both values checked below, so the 0.5 at the end is shown to be fixed and not
  // the earlier volume restored.
  sm->soundVolumeChange(0.8f);
  sm->PlayPoliceSiren();
  EXPECT_FLOAT_EQ(sm->soundSource->volume, 1.0f);
  EXPECT_TRUE(sm->soundSource->loop);
  // About three seconds at the rate the vehicle test counts with (32 frames to half a second); the
  // loop flag is what keeps the siren going.
  Frames(*engine, 200);
  EXPECT_TRUE(sm->soundSource->isPlaying());
  sm->StopPoliceSiren();
  EXPECT_FLOAT_EQ(sm->soundSource->volume, 0.5f);
  EXPECT_FALSE(sm->soundSource->loop);
  EXPECT_FALSE(sm->soundSource->isPlaying());
}

TEST_F(SoundTest, EffectsAndCountdownsPlayOnTheEffectsSource) {
  SoundManager* sm = Launch();
  sm->trafficHorn();
  sm->PlayAlarm();
  // Valid numbers run from 0 to 3. These two calls account for the one play each of sfx_count_3
  // and sfx_count_go; 4 and -1 fall outside and play nothing.
  sm->parkingCountDown(0);
  sm->parkingCountDown(3);
  sm->parkingCountDown(4);  // there is none: a warning, nothing played
  sm->parkingCountDown(-1);
  EXPECT_EQ(eng::Audio::PlayCount("sfx_horn"), 1);
  EXPECT_EQ(eng::Audio::PlayCount("sfx_alarm"), 1);
  EXPECT_EQ(eng::Audio::PlayCount("sfx_count_3"), 1);
  EXPECT_EQ(eng::Audio::PlayCount("sfx_count_go"), 1);
  EXPECT_TRUE(eng::Log::RecentContains("no countdown sound 4"));
  // The clip is put on the effects source itself, so PauseSource below stops this sound as well.
  sm->soundMusicPlay(sm->levelComplete);
  EXPECT_EQ(sm->soundSource->clip.name, "sfx_level_complete");
  sm->PauseSource();
  EXPECT_FALSE(sm->soundSource->isPlaying());
}

TEST_F(SoundTest, OneManagerForTheRun) {
  SoundManager* first = Launch();
  // Held as a Ref because the copy destroys itself within the next frame: the Ref then tests
  // false, where a plain pointer would dangle.
  eng::Ref<eng::GameObject> copy = SoundManager::Create();
  Frames(*engine, 1);
  EXPECT_EQ(SoundManager::instance, first);
  EXPECT_FALSE(copy);
}

TEST_F(SoundTest, AVehicleSwitchMutesAndStopsItsOwnSourcesOnly) {
  SoundManager* sm = Launch();
  auto* car = eng::GameObject::Create("Car");
  auto* engineSound = car->AddComponent<eng::AudioSource>();
  auto* wheels = eng::GameObject::Create("Wheels", car);
  auto* skid = wheels->AddComponent<eng::AudioSource>();
  // This third source exists to be destroyed after the switch has collected it.
  auto* gone = eng::GameObject::Create("Horn", car)->AddComponent<eng::AudioSource>();
  engineSound->clip = eng::Audio::Clip("engine", 1.0f);
  // The clip is given a length of one second; looping ensures that only the switch can be the
  // reason it stops.
  engineSound->loop = true;
  engineSound->Play();
  auto* sw = car->AddComponent<mVehicleSound>();
  Frames(*engine, 32);  // half a second of real time
  // The switch gathers its list by itself during the wait, from the car and its children: the
  // engine, the wheels and the horn.
  ASSERT_EQ(sw->audioSources.size(), 3u);
  // The horn was in the list when it was destroyed, so isMute has to get past an entry whose
  // object is gone.
  eng::GameObject::Destroy(gone->gameObject());
  Frames(*engine, 1);
  // The argument reads the other way round from the name: false mutes and stops the sources, true
  // lifts the mute.
  sw->isMute(false);
  EXPECT_TRUE(engineSound->mute);
  EXPECT_TRUE(skid->mute);
  EXPECT_FALSE(engineSound->isPlaying());
  // The manager's source is not under the car, so the switch must not touch it.
  EXPECT_FALSE(sm->soundSource->mute);
  sw->isMute(true);
  EXPECT_FALSE(engineSound->mute);
  EXPECT_FALSE(skid->mute);
}

// The shipped clips: every clip of the table is a small mono 22.05 kHz WAV of its length.
TEST(SoundClips, EveryClipIsShippedAtItsLength) {
  namespace fs = std::filesystem;
  for (const auto& c : SoundManager::ClipTable()) {
    fs::path path = fs::path(TIGHTSPOT_CONTENT_DIR) / "audio" / (std::string(c.file) + ".wav");
    std::ifstream f(path, std::ios::binary);
    ASSERT_TRUE(f) << path;
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // A plain WAV header takes 44 bytes, so a longer file has room for samples. The check also
    // makes the fixed offsets below valid to read.
    ASSERT_GT(bytes.size(), 44u) << path;
    EXPECT_LT(bytes.size(), 100u * 1024u) << path;
    ASSERT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0) << path;
    ASSERT_EQ(std::memcmp(bytes.data() + 8, "WAVE", 4), 0) << path;
    // WAV numbers are little-endian and are put together byte by byte, whatever the machine's own
    // order. The uint8_t casts stop bytes above 127 from turning negative: 0x22, 0x56 gives
    // 0x5622, which is 22050.
    auto u16 = [&](size_t at) {
      return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
    };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    // Zero means that the chunk has not been found. A missing fmt chunk is caught below, before
    // byteRate is used as a divisor.
    uint32_t byteRate = 0, dataSize = 0;
    // Chunks begin after the 12 bytes of RIFF, size and WAVE. The loop goes on only while a full
    // 8-byte chunk header is left, and chunks of other kinds are stepped over.
    for (size_t at = 12; at + 8 <= bytes.size();) {
      uint32_t size = u32(at + 4);
      if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0) {
        // Counted from the chunk's start, the 8-byte header and the 2-byte format code come first,
        // so the channel count is at 10, the sample rate at 12 and the byte rate at 16.
        EXPECT_EQ(u16(at + 10), 1) << path << ": mono";
        EXPECT_EQ(u32(at + 12), 22050u) << path;
        byteRate = u32(at + 16);
      } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
        dataSize = size;
      }
      // RIFF pads a chunk of odd size with one byte that its size does not count: size 5 moves on
      // by 8 + 5 + 1 = 14. Without this the next header would be read one byte early.
      at += 8 + size + (size & 1);
    }
    ASSERT_GT(byteRate, 0u) << path;
    // Length is data bytes over bytes per second: 22050 bytes at a rate of 44100 last 0.5 s. The
    // table may differ from the file by up to 0.01 s.
    EXPECT_NEAR(double(dataSize) / byteRate, c.length, 0.01) << path;
  }
}

}  // namespace
