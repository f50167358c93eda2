// The play-script interpreter: reads a script line by line and drives the real game headless on
// simulated time. The verbs of the game's automation contract that belong to the app (launch,
// wait, click, pref, select, expect ...) are here; the game's come from the verb table the run
// is given (app::GameVerbs() unless the caller passes another).
#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>
#include <variant>

#include "app/game_app.h"
#include "app/play/play_api.h"
#include "app/wiring.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "platform/settings.h"
#include "state/selection.h"
#include "util/json_read.h"

namespace play {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- parsing

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// The text after the first `n` words of `s`, as written (leading blanks dropped).
std::string_view AfterWords(std::string_view s, size_t n) {
  s = Trim(s);
  // Each round drops one word and the blanks behind it. With n = 2, "title text a  b" leaves "a
  // b", its inner double blank intact. Asking for more words than there are gives empty text.
  for (size_t i = 0; i < n; ++i) {
    while (!s.empty() && !IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  }
  return s;
}

}  // namespace

// On false, `line` is left untouched. A '#' starts a comment just at the front of a line; after a
// verb it is an ordinary argument.
bool ParseScriptLine(int number, std::string_view raw, Line* line) {
  std::string_view text = Trim(raw);
  if (text.empty() || text.front() == '#') return false;
  // Words are split at blanks with no quoting, so "a b" in quotes is two arguments. Verbs that
  // take free text use `rest` instead.
  std::vector<std::string> words;
  for (std::string_view s = text; !s.empty();) {
    size_t end = 0;
    while (end < s.size() && !IsSpace(s[end])) ++end;
    words.emplace_back(s.substr(0, end));
    s = Trim(s.substr(end));
  }
  line->number = number;
  line->text = std::string(text);
  // "expect pref coins 5" gives the verb "expect pref", the arguments "coins" and "5", and the
  // rest "coins 5". An "expect" standing alone stays a one-word verb.
  size_t verbWords = words[0] == "expect" && words.size() > 1 ? 2 : 1;
  line->verb = verbWords == 2 ? words[0] + " " + words[1] : words[0];
  line->args.assign(words.begin() + static_cast<long>(verbWords), words.end());
  // The rest is cut from the written line rather than joined from the words, so runs of blanks
  // inside a value survive.
  line->rest = std::string(AfterWords(text, verbWords));
  return true;
}

namespace {

// A VALUE written as "" stands for the empty text.
std::string ValueText(std::string_view v) {
  // Just the exact two-character form is special; quotes around other text remain part of the
  // value.
  return v == "\"\"" ? std::string() : std::string(v);
}

std::string Quoted(const std::string& s) {
  return "'" + s + "'";
}

// ---------------------------------------------------------------- prefs outside a run

std::optional<eng::PrefValue> ReadPref(const eng::PrefsStore& store, const std::string& key) {
  if (!store.HasKey(key)) return std::nullopt;
  // The stored kind is found by asking twice with different defaults. A stored int gives the same
  // answer both times, while a getter that falls back gives 0 and then 1. The float test works the
  // same way, and what is left is read as text. This relies on a getter returning its default when
  // the key holds another kind.
  if (store.GetInt(key, 0) == store.GetInt(key, 1)) return store.GetInt(key);
  if (store.GetFloat(key, 0.0f) == store.GetFloat(key, 1.0f)) return store.GetFloat(key);
  return store.GetString(key);
}

// Floats and texts carry their kind, so a failed expectation shows the difference between the
// number 5 and the text '5'.
std::string Describe(const std::optional<eng::PrefValue>& v) {
  if (!v) return "absent";
  if (auto* i = std::get_if<int32_t>(&*v)) return std::to_string(*i);
  if (auto* f = std::get_if<float>(&*v)) return fmt::format("{:g} (float)", *f);
  return Quoted(std::get<std::string>(*v)) + " (text)";
}

// Whether a stored value is what the script expects, compared as the stored kind. An absent
// key matches what the game reads for it: 0, 0.0 or the empty text.
bool PrefMatches(const std::optional<eng::PrefValue>& v, const std::string& want) {
  if (!v) {
    float f = 0.0f;
    // With no "coins" key stored, "expect pref coins 0" passes and "expect pref coins 1" fails.
    return want.empty() || (ParseFloat(want, &f) && f == 0.0f);
  }
  if (auto* i = std::get_if<int32_t>(&*v)) {
    int w = 0;
    // A stored int 5 does not match "5.0", because ParseInt takes no point.
    return ParseInt(want, &w) && w == *i;
  }
  if (auto* f = std::get_if<float>(&*v)) {
    float w = 0.0f;
    // The tolerance grows with the expected value: for 100 it is 0.0001 + 0.001 = 0.0011, for 0 it
    // is 0.0001.
    return ParseFloat(want, &w) && std::fabs(w - *f) <= 1e-4f + 1e-5f * std::fabs(w);
  }
  return std::get<std::string>(*v) == want;
}

// The database file itself, then the side files SQLite may keep beside it: write-ahead log, shared
// memory and rollback journal. `fresh` removes them together, so that no old log is left next to a
// new database.
const char* const kStoreSuffixes[] = {"", "-wal", "-shm", "-journal"};

// ---------------------------------------------------------------- the run

struct QueuedSelect {
  // A `select` held back for the next launch. A car of -1 means the line named none, and the
  // stored CarID is then left alone.
  std::string mode;
  int level = 0;
  int car = -1;
};

class Runner;
using BuiltinFn = std::string (Runner::*)(const Line&);

// One verb of the interpreter. The argument limits count the words after the verb. `expect`
// decides what a non-empty result means: a counted failure after which the script goes on, or, for
// the other verbs, the end of the script.
struct Builtin {
  const char* verb;
  const char* usage;
  size_t minArgs, maxArgs;
  BuiltinFn fn;
  bool expect;
};

// In effect no upper limit, for verbs whose VALUE may contain blanks and so splits into many
// words.
constexpr size_t kAny = 1000;
// The longest wait: what the engine advances at most in one go (an hour of frames).
constexpr int kMaxWaitSeconds = eng::Engine::kMaxAdvanceFrames / 60;

// Runs one script on a single GameApp, which is launched, ended and launched again as the lines
// ask. Built-in verbs are member functions; verbs from the table see the game through ctx_. Both
// kinds return empty text for success or the reason for failure, and Run decides what follows from
// it.
class Runner {
 public:
  Runner(std::string scriptDir, std::string dataDir, const VerbTable& verbs, std::string* out)
      : out_(out), verbs_(verbs), app_(app::GameOptions{}) {
    ctx_.scriptDir = std::move(scriptDir);
    ctx_.dataDir = std::move(dataDir);
    options().dataDir = ctx_.dataDir;
    options().headless = true;
    // ctx_ holds a pointer into app_'s options, and the lambda below captures `this`, so the
    // context is valid just as long as this Runner. A verb that changes the packs file through it
    // affects the next launch, not the running game.
    ctx_.nextPacksFile = &options().packsFile;
    // Verbs from the table advance time through the Runner, so a quit during the wait is handled
    // and ctx_.engine is up to date when they carry on.
    ctx_.advance = [this](float seconds, bool realTime) { return Advance(seconds, realTime); };
  }

  app::GameOptions& options() { return app_.nextOptions(); }
  // A problem found before the first line (a bad settings file): counted as a failure.
  void CountSetupFailure() { ++setupFailures_; }

  // Runs the script; returns the exit code.
  int Run(const std::string& text);
  // The summary line, the last line of a run.
  std::string Summary() const { return fmt::format("{} passed, {} failed", passed_, failed_); }

  static const std::vector<Builtin>& Table();

 private:
  void Print(const std::string& s) {
    if (out_) {
      *out_ += s;
      *out_ += '\n';
    } else {
      std::cout << s << std::endl;
    }
  }
  bool Running() const { return app_.launched(); }
  // Must run after anything that can create or end the engine, as ctx_.engine is a plain pointer
  // that would otherwise dangle. Run calls it before and after a verb.
  void Sync() {
    // The game may have asked to quit during the last line: end the run with a flush.
    if (app_.quitRequested()) {
      eng::Log::Info("[Play] the game quit");
      app_.Quit();
    }
    ctx_.engine = Running() ? &app_.engine() : nullptr;
  }
  std::string Advance(float seconds, bool realTime) {
    if (!Running()) return "no game is running (launch first)";
    int frames = app_.engine().Advance(seconds, realTime);
    Sync();
    // The engine gives up after an hour of frames (a wait that can never end, or time running
    // slowly); say so rather than carry on as if the whole time had passed.
    if (frames > eng::Engine::kMaxAdvanceFrames)
      return fmt::format("stopped after {} frames ({} s at 60 a second) without reaching {} s",
                         eng::Engine::kMaxAdvanceFrames, eng::Engine::kMaxAdvanceFrames / 60,
                         seconds);
    return {};
  }
  std::string Launch(const std::string& scene);
  std::string StorePath() const { return eng::DataFile(ctx_.dataDir, app::kPrefsFile); }

  // Builtins.
  std::string Fresh(const Line&);
  std::string LaunchVerb(const Line& l) { return Launch(l.args.empty() ? "" : l.args[0]); }
  std::string Wait(const Line& l) { return WaitFor(l, false); }
  std::string WaitReal(const Line& l) { return WaitFor(l, true); }
  std::string WaitFor(const Line& l, bool realTime);
  std::string Click(const Line& l);
  std::string Slide(const Line& l);
  std::string Pref(const Line& l);
  std::string Select(const Line& l);
  std::string Restart(const Line&);
  std::string Kill(const Line&);
  std::string ExpectScene(const Line& l);
  std::string ExpectPref(const Line& l);
  std::string ExpectActive(const Line& l) { return ExpectActiveState(l, true); }
  std::string ExpectInactive(const Line& l) { return ExpectActiveState(l, false); }
  std::string ExpectActiveState(const Line& l, bool active);
  std::string ExpectText(const Line& l);

  std::string* out_;
  // Held by reference: the table has to outlive the Runner.
  const VerbTable& verbs_;
  app::GameApp app_;
  Context ctx_;
  std::vector<QueuedSelect> queued_;
  int passed_ = 0, failed_ = 0, setupFailures_ = 0;
  // Stays true after the game has quit, so `restart` and `kill` can bring it up again.
  bool everLaunched_ = false;
  // The scene as the script wrote it; empty stands for the default start scene.
  std::string lastScene_;
};

const std::vector<Builtin>& Runner::Table() {
  // CheckVerb compares a line with these limits before the function is called, which is why the
  // verbs index args without checking. `pref` needs two words only, so "pref title text" stores an
  // empty text, whereas "expect pref" needs a value and takes the empty one as "".
  static const std::vector<Builtin> t = {
      {"fresh", "", 0, 0, &Runner::Fresh, false},
      {"launch", "[SCENE]", 0, 1, &Runner::LaunchVerb, false},
      {"wait", "SECONDS", 1, 1, &Runner::Wait, false},
      {"wait-real", "SECONDS", 1, 1, &Runner::WaitReal, false},
      {"click", "NAME", 1, 1, &Runner::Click, false},
      {"slide", "NAME VALUE", 2, 2, &Runner::Slide, false},
      {"pref", "NAME int|float|text VALUE", 2, kAny, &Runner::Pref, false},
      {"select", "MODE LEVEL [CAR]", 2, 3, &Runner::Select, false},
      {"restart", "", 0, 0, &Runner::Restart, false},
      {"kill", "", 0, 0, &Runner::Kill, false},
      {"expect scene", "N|NAME", 1, 1, &Runner::ExpectScene, true},
      {"expect pref", "NAME VALUE", 2, kAny, &Runner::ExpectPref, true},
      {"expect active", "NAME", 1, 1, &Runner::ExpectActive, true},
      {"expect inactive", "NAME", 1, 1, &Runner::ExpectInactive, true},
      {"expect text", "NAME VALUE", 2, kAny, &Runner::ExpectText, true},
  };
  return t;
}

// Shared by `launch`, `restart` and `kill`. A game that still runs is ended with a flush by
// GameApp::Launch.
std::string Runner::Launch(const std::string& scene) {
  Sync();
  options().startScene = scene;
  // The queue is emptied before the launch, so a `select` counts for one launch, even one that
  // fails.
  auto queued = std::move(queued_);
  queued_.clear();
  std::string err = app_.Launch([&queued](eng::Engine&) {
    // Applied in script order, so the last mode and level win. A car carries over, though: "select
    // classic 1 4" followed by "select classic 2" starts level 2 with CarID 4.
    for (const QueuedSelect& q : queued) {
      ApplyModeName(q.mode);
      LevelSelection::levelNumber = q.level;
      if (q.car >= 0) {
        eng::PlayerPrefs::SetInt("CarID", q.car);
        VehicleSelection::CarSelection = true;
      }
    }
  });
  Sync();
  // After a failed launch, lastScene_ keeps the scene of the last one that worked, and `restart`
  // goes back to it.
  if (!err.empty()) return err;
  everLaunched_ = true;
  lastScene_ = scene;
  return {};
}

std::string Runner::Fresh(const Line&) {
  // The game ends first: its final flush would otherwise write into the store after the files were
  // deleted.
  app_.Quit();
  Sync();
  std::string path = StorePath();
  if (path.empty()) return "no data dir";
  for (const char* suffix : kStoreSuffixes) {
    std::error_code ec;
    // Removing a file that does not exist is no error for fs::remove, so side files that were not
    // made are passed over.
    fs::remove(path + suffix, ec);
    if (ec) return "cannot remove " + path + suffix + ": " + ec.message();
  }
  return {};
}

std::string Runner::WaitFor(const Line& l, bool realTime) {
  float s = 0.0f;
  // ParseFloat accepts neither "nan" nor "inf", so the two comparisons cover the whole range.
  // Because the text begins with "usage: ", Run stops the script on it.
  if (!ParseFloat(l.args[0], &s) || s < 0.0f || s > kMaxWaitSeconds)
    return Usage(l) + fmt::format(" (SECONDS: a number from 0 to {})", kMaxWaitSeconds);
  return Advance(s, realTime);
}

std::string Runner::Click(const Line& l) {
  if (!Running()) return "no game is running (launch first)";
  return eng::UI::ClickByName(l.args[0]);
}

std::string Runner::Slide(const Line& l) {
  float v = 0.0f;
  // The value is checked before the game, so a malformed number is reported as such even when
  // nothing runs.
  if (!ParseFloat(l.args[1], &v)) return Usage(l) + " (VALUE: a number)";
  if (!Running()) return "no game is running (launch first)";
  return eng::UI::SlideByName(l.args[0], v);
}

std::string Runner::Pref(const Line& l) {
  const std::string& key = l.args[0];
  const std::string& kind = l.args[1];
  // A text value is the rest of the line as written: "pref title text a  b" keeps both blanks. The
  // numeric kinds read args[2] instead and insist on exactly three arguments.
  std::string text = ValueText(AfterWords(l.rest, 2));
  int iv = 0;
  float fv = 0.0f;
  if (kind == "int") {
    if (l.args.size() != 3 || !ParseInt(l.args[2], &iv)) return Usage(l) + " (an int VALUE)";
  } else if (kind == "float") {
    if (l.args.size() != 3 || !ParseFloat(l.args[2], &fv)) return Usage(l) + " (a float VALUE)";
  } else if (kind != "text") {
    return Usage(l) + " (kind '" + kind + "' is not int, float or text)";
  }
  // One writer for both cases below, the running engine's store and the store file opened
  // directly.
  auto write = [&](eng::PrefsStore& store) {
    if (kind == "int") {
      store.SetInt(key, iv);
    } else if (kind == "float") {
      store.SetFloat(key, fv);
    } else {
      store.SetString(key, text);
    }
  };
  if (Running()) {
    write(app_.engine().prefs());  // committed at the end of the next frame, as a game write
    return {};
  }
  // No game runs: write into the store file the next launch opens.
  std::string path = StorePath();
  if (path.empty()) return "no data dir";
  std::string error;
  // The data dir may not exist yet when a script sets prefs before its first launch.
  if (!eng::MakeDirs(ctx_.dataDir, &error)) return error;
  eng::PrefsStore store(eng::MakeSqlitePrefsBackend(path));
  write(store);
  store.Flush();
  // Writes still pending after the flush did not reach the file, and that is how a failed write is
  // noticed here.
  if (store.PendingCount() > 0) return "cannot write to the store " + path;
  return {};
}

// The same names are spelled out in Select's error message, so a new mode has to be added in both
// places.
bool KnownMode(const std::string& m) {
  for (const char* n :
       {"pro", "classic", "plaza", "crane", "tricky", "puzzle", "normal", "rush", "traffic"})
    if (m == n) return true;
  return false;
}

std::string Runner::Select(const Line& l) {
  QueuedSelect q;
  q.mode = l.args[0];
  if (!KnownMode(q.mode))
    return Usage(l) + " (MODE '" + q.mode +
           "' is not one of pro, classic, plaza, crane, tricky, puzzle, normal, rush, traffic)";
  // q.level is written before the sign is tested, but q is local and is queued only after all the
  // checks have passed.
  if (!ParseInt(l.args[1], &q.level) || q.level < 0) return Usage(l) + " (LEVEL: an index >= 0)";
  if (l.args.size() == 3 && (!ParseInt(l.args[2], &q.car) || q.car < 0 || q.car > 11))
    return Usage(l) + " (CAR: a car index 0 to 11)";
  // Starting the engine resets the selection (a new app run), so the choice is applied again on
  // the next engine, before its start scene loads: a `select` made while a game runs holds for
  // the `launch` or `restart` that follows, as the menus' choice would.
  queued_.push_back(q);
  // Without a game the queued entry is enough. With one, the choice is also applied at once, so
  // the running game sees it too.
  if (!Running()) return {};
  ApplyModeName(q.mode);
  LevelSelection::levelNumber = q.level;
  if (q.car >= 0) {
    eng::PlayerPrefs::SetInt("CarID", q.car);
    VehicleSelection::CarSelection = true;
  }
  return {};
}

// Quit flushes, so the writes of the last frame are still there after the relaunch; `kill` differs
// in just this.
std::string Runner::Restart(const Line&) {
  if (!everLaunched_) return "nothing to restart (launch first)";
  app_.Quit();
  return Launch(lastScene_);
}

std::string Runner::Kill(const Line&) {
  if (!everLaunched_) return "nothing to kill (launch first)";
  // Kill has to come before Launch, because Launch would end a running game with a flush and save
  // the writes that are meant to be lost.
  app_.Kill();
  return Launch(lastScene_);
}

std::string Runner::ExpectScene(const Line& l) {
  eng::Scene* s = Running() ? eng::SceneManager::GetActiveScene() : nullptr;
  std::string found = !Running() ? "no running game"
                      : s        ? fmt::format("{} {}", s->buildIndex(), s->name())
                                 : "no active scene";
  // An argument that parses as an integer is compared with the build index alone; names are tried
  // just for the rest.
  int want = 0;
  // A name is the scene's display name or its one-word alias ("ParkingLevels").
  bool match = s && (ParseInt(l.args[0], &want)
                         ? s->buildIndex() == want
                         : s->name() == l.args[0] ||
                               app::GameApp::ResolveScene(l.args[0]) == s->buildIndex());
  if (match) return {};
  return "expected " + l.args[0] + ", found " + found;
}

std::string Runner::ExpectPref(const Line& l) {
  const std::string& key = l.args[0];
  std::string want = ValueText(AfterWords(l.rest, 1));
  std::optional<eng::PrefValue> v;
  if (Running()) {
    v = ReadPref(app_.engine().prefs(), key);
  } else {
    std::string path = StorePath();
    std::error_code ec;
    // With no game running the store file is read directly. A missing file counts as an absent
    // key, and no store is opened for it.
    if (!path.empty() && fs::exists(path, ec)) {
      eng::PrefsStore store(eng::MakeSqlitePrefsBackend(path));
      v = ReadPref(store, key);
    }
  }
  if (PrefMatches(v, want)) return {};
  // An expected empty text is printed as "", the way a script writes it.
  return "expected " + (want.empty() ? std::string("\"\"") : want) + ", found " + Describe(v);
}

std::string Paths(const std::vector<eng::GameObject*>& v) {
  std::string out;
  for (auto* g : v) out += (out.empty() ? "" : ", ") + g->Path();
  return out;
}

// Names need not be unique. "active" passes when at least one match is active, "inactive" when
// none is, and a name with no match fails both, so a misspelt name cannot pass as inactive.
std::string Runner::ExpectActiveState(const Line& l, bool active) {
  const std::string want = active ? "active" : "inactive";
  if (!Running()) return "expected " + want + ", found no running game";
  auto all = FindObjects(l.args[0]);
  if (all.empty()) return "expected " + want + ", found no object named '" + l.args[0] + "'";
  std::vector<eng::GameObject*> on;
  for (auto* g : all)
    if (g->activeInHierarchy()) on.push_back(g);
  // With two matches of which one is active, on.empty() is false: "active" compares true with true
  // and passes, "inactive" compares false with true and fails, naming the active one.
  if (active == !on.empty()) return {};
  return "expected " + want + ", found " +
         (active ? "inactive: " + Paths(all) : "active: " + Paths(on));
}

std::string Runner::ExpectText(const Line& l) {
  std::string want = ValueText(AfterWords(l.rest, 1));
  std::string expected = "expected " + Quoted(want) + ", found ";
  if (!Running()) return expected + "no running game";
  auto all = FindObjects(l.args[0]);
  if (all.empty()) return expected + "no object named '" + l.args[0] + "'";
  std::vector<eng::GameObject*> on;
  for (auto* g : all)
    if (g->activeInHierarchy()) on.push_back(g);
  // Active objects take precedence. One active and three inactive objects of a name are no
  // ambiguity; the inactive ones are considered just when none is active.
  const auto& pick = on.empty() ? all : on;
  if (pick.size() > 1)
    return expected + fmt::format("{} objects named '{}': {}", pick.size(), l.args[0], Paths(pick));
  eng::GameObject* go = pick.front();
  auto* t = go->GetComponent<eng::Text>();
  // The object's own Text comes first, then one in its children, inactive ones included so that a
  // hidden text can be reported as hidden.
  if (!t) t = go->GetComponentInChildren<eng::Text>(true);
  if (!t) return expected + "no Text on " + go->Path();
  // A text that is not shown fails even if its content matches.
  if (!t->isActiveAndEnabled())
    return expected + Quoted(t->text) + ", not shown (" + t->gameObject()->Path() + " is inactive)";
  if (t->text == want) return {};
  return expected + Quoted(t->text);
}

// The result points into the static table, so it stays valid after the call; null means the verb
// is not built in.
const Builtin* FindBuiltin(std::string_view verb) {
  for (const Builtin& b : Runner::Table())
    if (verb == b.verb) return &b;
  return nullptr;
}

// Reads the script line by line until its end or the first error. A failed expectation is printed
// and counted and the script goes on; a bad line, a failing action or an exception stops it.
int Runner::Run(const std::string& text) {
  for (const VerbTable::Entry& e : verbs_.entries())
    for (const Builtin& b : Table())
      if (e.verb == b.verb)
        eng::Log::Warn("[Play] verb '{}' is built into the interpreter; the table's one is unused",
                       e.verb);
  // A bad settings file starts the count at 1, so even a script whose expectations pass returns 1.
  int passed = 0, failed = setupFailures_;
  bool error = false;
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (!error && std::getline(in, raw)) {
    // Blank lines and comments are counted too, so the printed numbers match the script file.
    ++number;
    Line line;
    if (!ParseScriptLine(number, raw, &line)) continue;
    auto fail = [&](const std::string& why) {
      // The line as written, cut short: a script is outside text too.
      Print(fmt::format("line {}: {}: {}", line.number, util::Clip(line.text, 200), why));
    };
    auto stop = [&](const std::string& why) {
      fail(why);
      Print(fmt::format("script stopped at line {}", line.number));
      error = true;
    };

    if (std::string bad = CheckVerb(line, verbs_); !bad.empty()) {
      stop(bad);
      continue;
    }
    const Builtin* builtin = FindBuiltin(line.verb);
    // CheckVerb has accepted the line, so a verb that is not built in is in the table and Find
    // returns an entry.
    const VerbTable::Entry* registered = builtin ? nullptr : verbs_.Find(line.verb);
    line.usage = builtin ? builtin->usage : registered->usage;

    Sync();
    // Table entries are told apart by name: rfind with position 0 tests whether the verb starts
    // with "expect ".
    bool isExpect = builtin ? builtin->expect : line.verb.rfind("expect ", 0) == 0;
    std::string result;
    try {
      result = builtin ? (this->*(builtin->fn))(line) : registered->fn(ctx_, line);
    } catch (const std::exception& e) {
      stop(std::string("internal error: ") + e.what());
      continue;
    }
    Sync();
    // Tested before the kind of verb, so a malformed expect line stops the script instead of
    // counting as a failed expectation.
    if (result.rfind("usage: ", 0) == 0) {
      stop(result);
    } else if (!isExpect) {
      if (!result.empty()) stop(result);
    } else if (result.empty()) {
      ++passed;
    } else {
      ++failed;
      fail(result);
    }
  }
  // The game is still ended with a flush when the script stopped early, so a kept data dir holds
  // the last writes.
  app_.Quit();
  ctx_.engine = nullptr;
  passed_ = passed;
  failed_ = failed;
  // An error alone gives 1, so a stopped script can print "0 failed" and still not succeed.
  return (failed > 0 || error) ? 1 : 0;
}

bool KeepData() {
  const char* v = std::getenv("TIGHTSPOT_KEEP_DATA");
  return v && std::string(v) == "1";
}

// What differs between a script file and script text. freshSettings is set for files and clears
// the settings before the run.
struct RunConfig {
  std::string scriptDir;
  std::string dataDir;  // empty: a new temporary dir
  std::string settingsFile;
  std::string packsFile;
  bool freshSettings = false;
};

int RunScript(const std::string& text, const RunConfig& cfg, const VerbTable& verbs,
              std::string* out) {
  auto print = [out](const std::string& s) {
    if (out) {
      *out += s + "\n";
    } else {
      std::cout << s << std::endl;
    }
  };
  // A script file is a new process: the stand-ins' settings start from the file alone. A
  // script run from text keeps what its caller set up.
  if (cfg.freshSettings) platform::Settings::Clear();
  // A bad settings file is what the game reports and goes on without; the script does the same
  // (with the built-in settings), says so first, and counts it as a failure, so the run's result
  // shows it.
  std::string settingsError;
  if (!cfg.settingsFile.empty()) settingsError = platform::Settings::LoadFile(cfg.settingsFile);
  if (!settingsError.empty())
    print(settingsError + "; the script runs with the built-in settings (counted as failed)");
  // `temp` stays empty when the caller named a dir, so the cleanup below removes nothing but a dir
  // made here.
  std::string dir = cfg.dataDir, temp;
  if (dir.empty()) {
    std::string error;
    temp = eng::MakeTempDataDir(&error);
    if (temp.empty()) {
      print(error);
      print("0 passed, 0 failed");
      return 1;
    }
    dir = temp;
  } else {
    dir = eng::ResolveDataDir(dir);
  }
  int rc = 0;
  std::string summary;
  {
    // The Runner lives in its own block: its game and open store are gone before the temporary dir
    // is deleted. The summary is copied out for the same reason.
    Runner runner(cfg.scriptDir, dir, verbs, out);
    runner.options().packsFile = cfg.packsFile;
    if (!settingsError.empty()) runner.CountSetupFailure();
    rc = runner.Run(text);
    summary = runner.Summary();
  }
  // What the script changed must not reach the next script of this process.
  platform::Settings::Clear();
  if (!temp.empty()) {
    if (KeepData()) {
      print("data kept in " + temp);
    } else {
      std::error_code ec;
      // An error here is ignored; a dir left behind does not change the result of the script.
      fs::remove_all(temp, ec);
    }
  }
  // Printed after the note about kept data, so that the counts are the last line of output.
  print(summary);
  return rc;
}

const VerbTable& VerbsOr(const VerbTable* verbs) {
  return verbs ? *verbs : app::GameVerbs();
}

}  // namespace

bool HasVerb(std::string_view verb, const VerbTable* verbs) {
  for (const Builtin& b : Runner::Table())
    if (verb == b.verb) return true;
  return VerbsOr(verbs).Find(verb) != nullptr;
}

const std::vector<std::string>& ContractVerbs() {
  static const std::vector<std::string> verbs = {
      "remote",        "ads",          "drive",        "place",           "autopilot",
      "drag",          "packs",        "expect event", "expect no-event", "expect count",
      "expect remote", "expect panel", "expect block"};
  return verbs;
}

std::string VerbHelp(const VerbTable* verbs) {
  // Built-ins are entered first and a table verb of the same name does not replace them, which
  // matches what Run executes.
  std::map<std::string, std::string> lines;
  for (const Builtin& b : Runner::Table()) lines[b.verb] = b.usage;
  for (const VerbTable::Entry& e : VerbsOr(verbs).entries())
    if (!lines.contains(e.verb)) lines[e.verb] = e.usage;
  std::string out;
  for (auto& [verb, usage] : lines) out += verb + (usage.empty() ? "" : " " + usage) + "\n";
  for (auto& v : ContractVerbs())
    if (!lines.contains(v)) out += v + "   (not available yet)\n";
  return out;
}

std::string CheckVerb(const Line& line, const VerbTable& verbs) {
  if (const Builtin* b = FindBuiltin(line.verb)) {
    if (line.args.size() < b->minArgs || line.args.size() > b->maxArgs) {
      // Run fills line.usage after this check has passed, so the usage is put on a copy for the
      // message.
      Line withUsage = line;
      withUsage.usage = b->usage;
      return Usage(withUsage) + " (wrong number of arguments)";
    }
    return {};
  }
  if (verbs.Find(line.verb)) return {};
  // A contract verb counts as unavailable just while the table lacks it; once it is registered,
  // the lookup above accepts it.
  for (auto& v : ContractVerbs())
    if (v == line.verb) return "'" + line.verb + "' is not available yet";
  return "unknown verb '" + util::Clip(line.verb) + "'";
}

int RunScriptFile(const std::string& path, const std::string& dataDirOverride,
                  const std::string& settingsFile, const std::string& packsFile,
                  const VerbTable* verbs) {
  std::ifstream f(path);
  if (!f) {
    std::cout << "play script '" << path << "' cannot be read" << std::endl;
    // The counts are printed even when nothing ran, so a reader of the output still finds a
    // summary line.
    std::cout << "0 passed, 0 failed" << std::endl;
    return 1;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  std::error_code ec;
  fs::path abs = fs::absolute(path, ec);
  RunConfig cfg;
  // "scripts/a.txt" run from /tmp gives "/tmp/scripts". If the absolute path cannot be formed, the
  // path as given is used.
  cfg.scriptDir = (ec ? fs::path(path) : abs).parent_path().string();
  cfg.dataDir = dataDirOverride;
  cfg.settingsFile = settingsFile;
  cfg.packsFile = packsFile;
  cfg.freshSettings = true;
  return RunScript(ss.str(), cfg, VerbsOr(verbs), nullptr);
}

int RunScriptText(const std::string& text, const std::string& scriptDir, const std::string& dataDir,
                  std::string* out, const VerbTable* verbs) {
  // The settings file, packs file and freshSettings keep their defaults, so nothing is cleared or
  // loaded before the script runs.
  RunConfig cfg;
  cfg.scriptDir = scriptDir;
  cfg.dataDir = dataDir;
  return RunScript(text, cfg, VerbsOr(verbs), out);
}

}  // namespace play
