#pragma once
// One run of the game, shared by the desktop front end and the headless runner: the engine on
// the store in the data dir, the registered scenes, and the start scene.

#include <memory>
#include <string>

#include "engine/engine.h"

namespace app {

struct GameOptions {
  std::string dataDir;       // empty: the XDG data home
  std::string settingsFile;  // stand-ins' settings (ad fill, remote URL ...)
  std::string packsFile;     // puzzle pack file to play instead of the shipped one
  std::string startScene;    // index or name; empty: scene 0
  bool headless = true;
  bool memoryStore = false;  // keep prefs in memory only (tests)
};

class GameApp {
 public:
  explicit GameApp(GameOptions options);
  ~GameApp();  // quits with a flush unless Kill was called

  // Creates the engine and loads the start scene. When the start scene is not scene 0, the
  // objects that live across scenes come up first, as scene 0 would bring them. Returns an
  // empty string, or what went wrong (an unknown scene, a data dir that cannot be made).
  std::string Launch();
  bool launched() const { return engine_ != nullptr; }

  void Step(float realDelta = 1.0f / 60.0f);
  eng::Engine& engine() { return *engine_; }
  const GameOptions& options() const { return options_; }

  // Ends the run with a flush (Application.Quit, closing the window).
  void Quit();
  // Ends the run as SIGKILL would: this frame's pending writes are lost.
  void Kill();

  // Hooks that subsystems register (from their own .cpp, with a static Hooks::Add...) to run
  // when a run starts: before the start scene loads, with whether it is a direct launch.
  struct Hooks {
    using BeforeStart = void (*)(bool directLaunch);
    static void AddBeforeStart(BeforeStart fn);
    static void RunBeforeStart(bool directLaunch);
  };

 private:
  GameOptions options_;
  std::unique_ptr<eng::Engine> engine_;
};

// The scene table: every scene builder registers itself by index and name from its own .cpp
// through this registrar, so the table needs no central list.
struct SceneRegistrar {
  SceneRegistrar(int index, const char* name, void (*build)(class eng::Scene&));
};

}  // namespace app
