// The SDL2_mixer backend: clips from the clip dir, missing or unsafe names silent and
// reported, and the silent fallback when there is no audio device.
#include <cstdint>
#include <fstream>

#include "app/desktop/audio_mixer.h"
#include "desktop_test_support.h"
#include "engine/audio.h"

namespace {

// A short mono 16-bit tone as a WAV file.
void WriteWav(const std::string& path, int samples = 2205) {
  std::ofstream f(path, std::ios::binary);
  // Both helpers write the value's bytes as they lie in memory, which is the order WAV wants on a
  // little-endian machine.
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 36 of header plus 2 per sample, so 4446 for
  // the default 2205 samples, a tenth of a second.
  u32(36 + samples * 2);
  f.write("WAVEfmt ", 8);
  u32(16), u16(1), u16(1), u32(22050), u32(44100), u16(2), u16(16);
  f.write("data", 4);
  u32(samples * 2);
  // A square wave: the sign flips every 20 samples, so a period is 40 samples, about 551 Hz at
  // this rate.
  for (int i = 0; i < samples; ++i) u16(static_cast<uint16_t>((i / 20) % 2 ? 6000 : -6000));
}

class DesktopAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop_test::PrepareEnvironment();
    dir = eng::MakeTempDataDir();
    WriteWav(dir + "/beep.wav");
  }
  std::string dir;
};

TEST_F(DesktopAudio, SourcesPlayClipsFromTheClipDir) {
  auto mixer = desktop::MixerAudio::Open(dir);
  ASSERT_TRUE(mixer) << "the dummy audio driver should open";
  eng::Engine engine;
  // The backend is handed over as a raw pointer and the mixer stays owned here, so the test resets
  // it to null before the mixer goes out of scope.
  eng::Audio::SetBackend(mixer.get());
  auto* go = eng::GameObject::Create("Speaker");
  auto* src = go->AddComponent<eng::AudioSource>();
  src->clip = eng::Audio::Clip("beep", 0.1f);
  src->loop = true;
  src->Play();
  EXPECT_EQ(mixer->started(), 1);
  EXPECT_GE(src->backendChannel, 0);
  src->Pause();
  src->UnPause();  // resumes the same channel rather than starting again
  EXPECT_EQ(mixer->started(), 1);
  // A one-shot counts as a start of its own, even though the source is already playing its looped
  // clip.
  src->PlayOneShot(eng::Audio::Clip("beep"));
  EXPECT_EQ(mixer->started(), 2);
  src->Stop();
  EXPECT_EQ(src->backendChannel, -1);
  eng::Audio::SetBackend(nullptr);
}

TEST_F(DesktopAudio, MissingAndUnsafeClipsStaySilentAndAreReportedOnce) {
  auto mixer = desktop::MixerAudio::Open(dir);
  ASSERT_TRUE(mixer);
  eng::Engine engine;
  eng::Audio::SetBackend(mixer.get());
  auto* src = eng::GameObject::Create("Speaker")->AddComponent<eng::AudioSource>();
  // Emptied first so that the count below covers only what this test logs.
  eng::Log::ClearRecent();
  src->clip = eng::Audio::Clip("nope");
  src->Play();
  src->Play();
  int reports = 0;
  for (auto& line : eng::Log::Recent())
    reports += line.find("clip 'nope' not found") != std::string::npos;
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(mixer->started(), 0);
  // Names are plain clip names inside the clip dir, never paths.
  for (const char* bad : {"../beep", "/etc/passwd", "a/b", ".."})
    EXPECT_EQ(mixer->ClipPath(bad), "") << bad;
  EXPECT_EQ(mixer->ClipPath("beep"), dir + "/beep.wav");
  // Leaves the clip dir and comes back in by its own name, so the path leads to the real beep.wav.
  // Silence here therefore comes from refusing the name, not from a missing file.
  src->clip = eng::Audio::Clip("../" + dir.substr(dir.rfind('/') + 1) + "/beep");
  src->Play();
  EXPECT_EQ(mixer->started(), 0);
  eng::Audio::SetBackend(nullptr);
}

TEST_F(DesktopAudio, NoDeviceMeansTheSilentBackend) {
  const char* old = std::getenv("SDL_AUDIODRIVER");
  // Copied before the variable changes, since setenv may invalidate the pointer getenv returned.
  std::string keep = old ? old : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  eng::Log::ClearRecent();
  auto mixer = desktop::MixerAudio::Open(dir);
  // Put back before the checks, so that later tests in the same process get their driver whatever
  // the outcome here.
  if (keep.empty()) {
    unsetenv("SDL_AUDIODRIVER");
  } else {
    setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
  }
  EXPECT_FALSE(mixer);
  EXPECT_TRUE(eng::Log::RecentContains("playing silently"));
}

}  // namespace
