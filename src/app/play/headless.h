#pragma once
// The headless runner: the game with no window and no sound.

#include <string>

#include "app/game_app.h"

namespace app {

// Runs the game from its start scene. With `seconds` >= 0: that many seconds of frames (60 a
// second) at full speed on simulated time, then quits and writes a one-line summary to
// `summary` (or stdout). With `seconds` < 0: frames paced at 60 a second in real time until the
// game quits or the process gets SIGINT / SIGTERM. The run always ends with a flush. Returns
// the process exit code.
int RunHeadless(const GameOptions& options, double seconds, std::string* summary = nullptr);

}  // namespace app
