#pragma once
// The play-script interpreter. What a verb sees (Line, Context, VerbTable and the helpers) is in
// engine/play_verbs.h; the interpreter's own verbs (launch, wait, click, pref, select, expect
// ...) are built in, and the game's come from the table it is given (app::GameVerbs(), the list
// in app/wiring.cpp, unless the caller passes another).

#include <string>
#include <string_view>
#include <vector>

#include "engine/play_verbs.h"

namespace play {

// Fills `line` from one script line (its words, verb and rest); false for a blank line or a
// comment. This is all the interpreter does with a line before it runs the verb.
bool ParseScriptLine(int number, std::string_view raw, Line* line);
// Empty when the line's verb is built in or in `verbs` and its number of arguments fits a
// built-in verb, else the text that stops the script ("unknown verb 'x'", "usage: ... (wrong
// number of arguments)").
std::string CheckVerb(const Line& line, const VerbTable& verbs);

// Whether a verb is built into the interpreter or in `verbs` (null: app::GameVerbs()).
bool HasVerb(std::string_view verb, const VerbTable* verbs = nullptr);
// Verbs of the contract that other subsystems provide; while one is not in the table, a line
// that uses it is an error ("not available yet").
const std::vector<std::string>& ContractVerbs();
// Every verb with its usage, one per line (for --help-verbs): the built-in ones and `verbs`
// (null: app::GameVerbs()).
std::string VerbHelp(const VerbTable* verbs = nullptr);

// Runs a script file on the game's verbs. Prints each failed expectation with its line and what
// was found, then "N passed, N failed". Returns the process exit code (0 only when nothing
// failed).
int RunScriptFile(const std::string& path, const std::string& dataDirOverride,
                  const std::string& settingsFile, const std::string& packsFile,
                  const VerbTable* verbs = nullptr);
// The same on text, for tests and the desktop; `out` receives what would be printed (null:
// stdout). `dataDir` empty: a new temporary dir, removed at the end. The stand-ins' settings
// are used as the caller left them; both runs clear them at the end. `verbs` null: the game's.
int RunScriptText(const std::string& text, const std::string& scriptDir, const std::string& dataDir,
                  std::string* out, const VerbTable* verbs = nullptr);

}  // namespace play
