#pragma once
// What a play-script verb sees: the parsed line, the run's context, and the table that the
// interpreter (app/play) looks verbs up in. It sits on the engine so that every part of the game
// can offer verbs without seeing the app: a subsystem writes its verbs as plain functions and
// hands them over in one function of its own,
//
//   void AddPlayVerbs(play::VerbTable& t) {
//     t.Add("remote", &RemoteVerb, "{JSON} | fail");
//   }
//
// and app/wiring.cpp calls those functions in order. A verb returns an empty text when it did
// what it says, otherwise the failure text.
//
// An "expect" verb is added as "expect NAME" ("expect event"); its result counts as a passed or
// failed expectation and is printed as "line N: <text>: <result>", so say what was expected and
// what was found ("expected 3, found 2"). Other verbs that fail end the script with an error. A
// result that starts with "usage: " is a malformed line for any verb (wrong arguments): it ends
// the script, also for an expect verb.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class Engine;
class GameObject;
}  // namespace eng

namespace play {

struct Line {
  int number = 0;
  std::string text;               // the whole line as written
  std::string verb;               // "click", "expect event"
  std::vector<std::string> args;  // words after the verb
  std::string rest;               // everything after the verb, as written (for JSON text)
  std::string usage;              // the verb's usage as its table gives it (for Usage)
};

struct Context {
  eng::Engine* engine = nullptr;  // the running game; null before the first launch and after
                                  // kill/quit
  std::string scriptDir;          // for paths relative to the script
  std::string dataDir;            // the run's data dir
  // The puzzle pack file the next launch plays (empty: the shipped packs); null outside a run.
  std::string* nextPacksFile = nullptr;
  // Advance the running game; fail with a message if no game runs.
  std::function<std::string(float seconds, bool realTime)> advance;
};

using VerbFn = std::function<std::string(Context&, const Line&)>;

// Verbs by name, in the order they were added.
class VerbTable {
 public:
  struct Entry {
    std::string verb;
    VerbFn fn;
    std::string usage;  // shown by --help-verbs and in errors about the verb's arguments
  };
  // Adds a verb. A verb that is already in the table keeps its first function: returns false.
  bool Add(std::string verb, VerbFn fn, std::string usage = "");
  const Entry* Find(std::string_view verb) const;
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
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

}  // namespace play
