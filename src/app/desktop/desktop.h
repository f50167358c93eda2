#pragma once
// The desktop front end: a window that renders any scene and feeds the engine's input.

#include <string>

#include "app/game_app.h"

namespace play {
class VerbTable;
}

namespace desktop {

struct DesktopOptions {
  app::GameOptions game;
  int width = 0, height = 0;   // 0: a phone-shaped landscape window that fits the display
  std::string screenshotFile;  // when set: render, save a PNG and exit
  float screenshotAfter = 0.0f;
  std::string playScript;   // with a screenshot: run this script first
  float runSeconds = 0.0f;  // > 0: close after this many seconds and log frame figures
};

// Runs the game in a window until it is closed. Returns the process exit code.
int Run(const DesktopOptions& options);

// The front end's play verbs (screenshot FILE), on top of the game's where a script runs with the
// window.
void AddPlayVerbs(play::VerbTable& table);

}  // namespace desktop
