// tightspot: the game in a window, headless, or driven by a play script.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <string>

#include "app/game_app.h"
#include "app/play/headless.h"
#include "app/play/play_api.h"
#include "app/wiring.h"
#include "driving/level_source.h"
#include "engine/log.h"

#ifdef TIGHTSPOT_HAVE_DESKTOP
#include "app/desktop/desktop.h"
#endif

namespace {

// The trailing %c catches leftover text: "1280x592" fills three fields and passes, "1280x592px"
// fills four and is refused, and "1280" fills one. Both sides must lie in 64 to 16384, which also
// rejects zero and negative numbers. The outputs are written on success alone, so a refused size
// leaves the caller's values as they were.
bool ParseSize(const std::string& s, int* w, int* h) {
  int a = 0, b = 0;
  char x = 0, tail = 0;
  if (std::sscanf(s.c_str(), "%d%c%d%c", &a, &x, &b, &tail) != 3 || (x != 'x' && x != 'X'))
    return false;
  if (a < 64 || b < 64 || a > 16384 || b > 16384) return false;
  *w = a;
  *h = b;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Tightspot: a driving game with a traffic-jam puzzle.", "tightspot"};
  app::GameOptions game;
  bool headless = false, helpVerbs = false;
  std::string playFile, screenshot, size;
  // -1 means --seconds was not given. The option's check refuses negative input, so a test for >=
  // 0 tells a given 0 from no option.
  double seconds = -1.0, after = 0.0;

  cli.add_flag("--headless", headless, "Run without a window and without sound");
  cli.add_option("--play", playFile,
                 "Run a play script on simulated time (headless unless --screenshot) in a new "
                 "temporary data dir unless --data-dir is given")
      ->type_name("FILE");
  cli.add_option("--data-dir", game.dataDir,
                 "Keep the store and every other file the game writes in DIR "
                 "(default: $XDG_DATA_HOME/tightspot)")
      ->type_name("DIR");
  cli.add_option("--settings", game.settingsFile,
                 "Settings of the stand-ins for outside services (JSON: ad fill, remote URL ...)")
      ->type_name("FILE")
      ->check(CLI::ExistingFile);
  cli.add_option("--packs", game.packsFile, "Puzzle pack file to play instead of the shipped one")
      ->type_name("FILE")
      ->check(CLI::ExistingFile);
  cli.add_option("--levels", game.levelsFile,
                 "Driving level file to play instead of the shipped one of the scene it "
                 "declares (check it with tightspot-levels check)")
      ->type_name("FILE")
      ->check(CLI::ExistingFile);
  cli.add_option("--scene", game.startScene, "Start directly at this scene (index or name)")
      ->type_name("NAME|INDEX");
  cli.add_option("--seconds", seconds,
                 "Run this many seconds, then quit (headless: at full speed on simulated time, "
                 "with a one-line summary)")
      ->type_name("N")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--screenshot", screenshot, "Render a frame, save it as PNG to FILE and exit")
      ->type_name("FILE");
  cli.add_option("--after", after, "With --screenshot: run this many seconds first")
      ->type_name("SECONDS")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--size", size, "Window size WxH (default: a phone-shaped landscape window)")
      ->type_name("WxH");
  cli.add_flag("--help-verbs", helpVerbs, "List the play-script verbs and exit");
  // The footer is built before parsing, so the scene registry is read on each start, not just for
  // --help.
  cli.footer("Scenes: " + app::GameApp::SceneList());

  // The macro returns from main by itself, with CLI11's exit code, for --help and for arguments
  // that do not parse.
  CLI11_PARSE(cli, argc, argv);

  if (helpVerbs) {
    // This is a copy of the game's table, so the desktop verbs added below do not reach the shared
    // one.
    play::VerbTable verbs = app::GameVerbs();
#ifdef TIGHTSPOT_HAVE_DESKTOP
    desktop::AddPlayVerbs(verbs);
#endif
    std::cout << play::VerbHelp(&verbs);
    return 0;
  }
  // For the whole run, whichever way it goes on (window, headless, play script).
  driving::SetLevelsFile(game.levelsFile);
  // Both stay 0 when --size is absent, and go to the desktop options like that.
  int width = 0, height = 0;
  if (!size.empty() && !ParseSize(size, &width, &height)) {
    std::cerr << "--size: '" << size << "' is not WxH (for example 1280x592)\n";
    return 2;
  }
  // Launch would report an unknown scene too; asking here ends with exit code 2 before an engine
  // or window exists.
  if (!game.startScene.empty()) {
    std::string err;
    if (app::GameApp::ResolveScene(game.startScene, &err) < 0) {
      std::cerr << "--scene: " << err << "\n";
      return 2;
    }
  }
  if (!playFile.empty() && !game.startScene.empty()) {
    std::cerr << "--scene is not used with --play: the script says where it starts (launch "
                 "SCENE)\n";
    return 2;
  }
  // The test is >= 0, so an explicit --seconds 0 is refused here as well.
  if (!playFile.empty() && seconds >= 0.0) {
    std::cerr << "--seconds is not used with --play: the script says how long it runs (wait)\n";
    return 2;
  }

  // This comes before the plain --play branch because the two options can be combined: the script
  // then travels in playScript and runs in the window instead of headless.
  if (!screenshot.empty()) {
    if (headless) {
      std::cerr << "--screenshot needs the window: drop --headless\n";
      return 2;
    }
#ifdef TIGHTSPOT_HAVE_DESKTOP
    desktop::DesktopOptions d;
    // The desktop gets its own copy of the options, with headless switched off there.
    d.game = game;
    d.game.headless = false;
    d.width = width;
    d.height = height;
    d.screenshotFile = screenshot;
    d.screenshotAfter = static_cast<float>(after);
    d.playScript = playFile;
    return desktop::Run(d);
#else
    std::cerr << "--screenshot needs the window, and this build has none\n";
    return 2;
#endif
  }

  if (!playFile.empty())
    return play::RunScriptFile(playFile, game.dataDir, game.settingsFile, game.packsFile);

#ifdef TIGHTSPOT_HAVE_DESKTOP
  if (!headless) {
    desktop::DesktopOptions d;
    d.game = game;
    d.game.headless = false;
    d.width = width;
    d.height = height;
    if (seconds > 0.0) d.runSeconds = static_cast<float>(seconds);
    return desktop::Run(d);
  }
#else
  // A build with no window still accepts --seconds without --headless: 0 or more falls through to
  // the headless run below, while neither option is an error.
  if (!headless && seconds < 0.0) {
    std::cerr << "this build has no window: use --headless or --play FILE (see --help)\n";
    return 2;
  }
#endif
  // Negative seconds reach RunHeadless as they are and mean "until the game quits or a signal
  // comes".
  game.headless = true;
  return app::RunHeadless(game, seconds);
}
