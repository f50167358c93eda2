#pragma once
// Where the game keeps its files: the data dir holds the preference store, the analytics event
// file and everything else the game writes. It is the `--data-dir DIR` option when given, else
// $XDG_DATA_HOME/tightspot, else $HOME/.local/share/tightspot. Play runs use a fresh temporary
// dir so they never touch a player's saves.
//
// File names inside the data dir are chosen by the game itself ("prefs.db", "events.jsonl"),
// never taken from outside input; DataFile refuses anything that is not a plain file name.

#include <string>
#include <string_view>

namespace eng {

// The data dir to use, without creating it: `overrideDir` when not empty (made absolute), else
// the XDG location. Returns empty and sets `error` when no home can be found.
std::string ResolveDataDir(std::string_view overrideDir, std::string* error = nullptr);

// mkdir -p. Returns false and sets `error` ("cannot create data dir X: reason") on failure, also
// when the path exists but is not a directory.
bool MakeDirs(const std::string& dir, std::string* error = nullptr);

// Resolves and creates the data dir, logging a clear error on failure. Returns the absolute
// dir, or empty when it cannot be had.
std::string PrepareDataDir(std::string_view overrideDir);

// A new, unique, empty dir under $TMPDIR (or /tmp), mode 0700: "tightspot-run-XXXXXX". Returns
// empty and sets `error` (also logged) on failure.
std::string MakeTempDataDir(std::string* error = nullptr);

// `dir`/`name`. `name` must be a plain file name (no '/', not "." or ".."); otherwise logs an
// error and returns empty.
std::string DataFile(std::string_view dir, std::string_view name);

// The data dir of this process, set once by the app at start (empty until then). Not reset by a
// fresh run: a relaunch keeps its store.
const std::string& DataDir();
void SetDataDir(std::string dir);
// DataFile(DataDir(), name).
std::string DataPath(std::string_view name);

}  // namespace eng
