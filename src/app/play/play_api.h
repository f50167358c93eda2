#pragma once
// The play-script interpreter and its verb table. Subsystems add their verbs from their own
// .cpp with a static play::VerbRegistrar, so the table grows with the game:
//
//   static play::VerbRegistrar remoteVerb("remote", [](play::Context& c, const play::Line& l) {
//     ...; return std::string();  // empty: ok; otherwise the failure text
//   });
//
// An "expect" verb is registered as "expect NAME" ("expect event"); its result counts as a
// passed or failed expectation and is printed as "line N: <text>: <result>", so say what was
// expected and what was found ("expected 3, found 2"). Other verbs that fail end the script
// with an error. A result that starts with "usage: " is a malformed line for any verb (wrong
// arguments): it ends the script, also for an expect verb.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace app {
class GameApp;
struct GameOptions;
}  // namespace app
namespace eng {
class GameObject;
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
  app::GameApp* app = nullptr;          // null before the first launch and after kill/quit
  std::string scriptDir;                // for paths relative to the script
  std::string dataDir;                  // the run's data dir
  app::GameOptions* options = nullptr;  // what the next launch uses
  // Advance the running game; fail with a message if no game runs.
  std::function<std::string(float seconds, bool realTime)> advance;
};

using VerbFn = std::function<std::string(Context&, const Line&)>;

struct VerbRegistrar {
  // `usage` is shown by --help-verbs and in errors about the verb's arguments.
  VerbRegistrar(const char* verb, VerbFn fn, const char* usage = "");
};

// Helpers for verbs.
// Objects named `name` in every loaded scene (and the one that lives across loads), also
// inactive ones, in tree order. "PANEL/NAME" keeps those with an ancestor named PANEL (any
// number of names, in order, not necessarily direct parents), as click does.
std::vector<eng::GameObject*> FindObjects(std::string_view name);
// The one strict number parser for every verb: the whole word is [+-]DIGITS for an int, and
// [+-]DIGITS[.DIGITS][e[+-]DIGITS] (or .DIGITS ...) for a number; nothing else ("+-5", " 5",
// "0x10", "inf", "5x" are refused), and a value out of the type's range is refused too.
bool ParseInt(std::string_view text, int* out);
bool ParseNumber(std::string_view text, double* out);
bool ParseFloat(std::string_view text, float* out);
// "usage: VERB USAGE", the result for a line with wrong arguments.
std::string Usage(const Line& line);

// Fills `line` from one script line (its words, verb and rest); false for a blank line or a
// comment. This is all the interpreter does with a line before it runs the verb.
bool ParseScriptLine(int number, std::string_view raw, Line* line);
// Empty when the line's verb exists and its number of arguments fits the verb, else the text
// that stops the script ("unknown verb 'x'", "usage: ... (wrong number of arguments)").
std::string CheckVerb(const Line& line);

// Whether a verb is in the table (registered by a subsystem or built in).
bool HasVerb(std::string_view verb);
// Verbs of the contract that other subsystems provide; while one is not registered, a line that
// uses it is an error ("not available yet").
const std::vector<std::string>& ContractVerbs();
// Every verb with its usage, one per line (for --help-verbs).
std::string VerbHelp();

// Runs a script file. Prints each failed expectation with its line and what was found, then
// "N passed, N failed". Returns the process exit code (0 only when nothing failed).
int RunScriptFile(const std::string& path, const std::string& dataDirOverride,
                  const std::string& settingsFile, const std::string& packsFile);
// The same on text, for tests and the desktop; `out` receives what would be printed (null:
// stdout). `dataDir` empty: a new temporary dir, removed at the end. The stand-ins' settings
// are used as the caller left them; both runs clear them at the end.
int RunScriptText(const std::string& text, const std::string& scriptDir, const std::string& dataDir,
                  std::string* out);

}  // namespace play
