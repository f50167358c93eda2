#pragma once
// One run of the game, shared by the desktop front end and the headless runner: the engine on
// the store in the data dir with the game's systems (app/wiring.h), the scenes of
// scenes/scene_list.h, and the start scene.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "scenes/scene_list.h"

namespace app {

struct GameOptions {
  std::string dataDir;       // empty: the XDG data home
  std::string settingsFile;  // stand-ins' settings (ad fill, remote URL ...)
  std::string packsFile;     // puzzle pack file to play instead of the shipped one
  std::string levelsFile;    // driving level file to play instead of the shipped one of the
                             // scene it declares (main hands it to driving::SetLevelsFile)
  std::string startScene;    // index or name; empty: scene 0
  bool headless = true;
  bool memoryStore = false;  // keep prefs in memory only (tests); with no dataDir the run gets
                             // a temporary data dir, removed when the GameApp goes
};

// The settings key that carries `packsFile` to the puzzle scene.
inline constexpr const char* kPacksSetting = scenes::kPacksSetting;
// The store's file name inside the data dir.
inline constexpr const char* kPrefsFile = "prefs.db";

class GameApp {
 public:
  explicit GameApp(GameOptions options);
  ~GameApp();  // quits with a flush unless Kill was called
  GameApp(const GameApp&) = delete;
  GameApp& operator=(const GameApp&) = delete;

  // Creates the engine and loads the start scene. When the start scene is not scene 0, the
  // objects that live across scenes come up first, as scene 0 would bring them. Returns an
  // empty string, or what went wrong (an unknown scene, a data dir that cannot be made).
  // `beforeScene` runs on the new engine after app::BeforeStart, just before the start
  // scene is asked for (the play runner applies a queued `select` there). When Launch returns,
  // one frame of no time has run and the start scene is the active scene. A running game is
  // first ended with a flush. After Quit or Kill the same GameApp may be launched again.
  std::string Launch(const std::function<void(eng::Engine&)>& beforeScene = {});
  bool launched() const { return engine_ != nullptr; }

  void Step(float realDelta = 1.0f / 60.0f);
  eng::Engine& engine() { return *engine_; }
  const GameOptions& options() const { return options_; }
  // Changes what the next Launch uses (not the running game).
  GameOptions& nextOptions() { return options_; }
  // The data dir of the last launch (absolute), or empty before it.
  const std::string& dataDir() const { return dataDir_; }
  // The build index the last launch started at, or -1.
  int startIndex() const { return startIndex_; }

  // The game asked to quit (Engine::Quit, Application.Quit). Step does not end the run by
  // itself: the front end sees this after a frame and calls Quit().
  bool quitRequested() const { return engine_ && engine_->quitRequested(); }

  // Ends the run with a flush (Application.Quit, closing the window).
  void Quit();
  // Ends the run as SIGKILL would: this frame's pending writes are lost.
  void Kill();

  // The game's scenes (scenes::List()), by index.
  static std::vector<std::pair<int, std::string>> Scenes();
  // "0 Consent, 2 MainMenu, 100 Demo": the engine's scene registry after the game's scenes are
  // put into it (also what an unknown scene error lists).
  static std::string SceneList();
  // The build index of "7" or "GamePlay" among those scenes, or -1 with `error` set
  // ("unknown scene 'X'; known scenes: ...").
  static int ResolveScene(std::string_view scene, std::string* error = nullptr);

 private:
  GameOptions options_;
  std::unique_ptr<eng::Engine> engine_;
  std::string dataDir_;
  std::string tempDir_;  // made for a memory-store run without a data dir
  int startIndex_ = -1;
  bool settingsLoaded_ = false;
};

}  // namespace app
