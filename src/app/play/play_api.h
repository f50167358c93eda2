#pragma once
// The play-script interpreter and its verb table. Subsystems add their verbs from their own
// .cpp with a static play::VerbRegistrar, so the table grows with the game:
//
//   static play::VerbRegistrar remoteVerb("remote", [](play::Context& c, const play::Line& l) {
//     ...; return std::string();  // empty: ok; otherwise the failure text
//   });
//
// An "expect" verb is registered as "expect NAME" ("expect event"); its result counts as a
// passed or failed expectation. Other verbs that fail end the script with an error.

#include <functional>
#include <string>
#include <vector>

namespace app {
class GameApp;
struct GameOptions;
}

namespace play {

struct Line {
  int number = 0;
  std::string text;               // the whole line as written
  std::string verb;               // "click", "expect event"
  std::vector<std::string> args;  // words after the verb
  std::string rest;               // everything after the verb, as written (for JSON text)
};

struct Context {
  app::GameApp* app = nullptr;  // null before the first launch and after kill/quit
  std::string scriptDir;        // for paths relative to the script
  std::string dataDir;          // the run's data dir
  app::GameOptions* options = nullptr;  // what the next launch uses
  // Advance the running game; fail with a message if no game runs.
  std::function<std::string(float seconds, bool realTime)> advance;
};

using VerbFn = std::function<std::string(Context&, const Line&)>;

struct VerbRegistrar {
  // `usage` is shown by --help-verbs and in errors about the verb's arguments.
  VerbRegistrar(const char* verb, VerbFn fn, const char* usage = "");
};

// Runs a script file. Prints each failed expectation with its line and what was found, then
// "N passed, N failed". Returns the process exit code (0 only when nothing failed).
int RunScriptFile(const std::string& path, const std::string& dataDirOverride,
                  const std::string& settingsFile, const std::string& packsFile);
// The same on text, for tests; `out` receives what would be printed.
int RunScriptText(const std::string& text, const std::string& scriptDir, const std::string& dataDir,
                  std::string* out);

}  // namespace play
