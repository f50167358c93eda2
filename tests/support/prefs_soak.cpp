// tightspot_prefs_soak: the writer and the checker of scripts/kill-soak.
//
//   tightspot_prefs_soak write DIR [KEYS]   runs the engine headless on the real SQLite store in
//       DIR and, every frame, raises KEYS counters (default 200) to the frame's number (counters
//       only grow, also across runs). After each frame whose commit went through it prints
//       "committed N" on stdout (one write, flushed), until it is killed.
//   tightspot_prefs_soak check DIR MIN [KEYS]   checks the store a kill left behind: the integrity
//       check is ok, the store opens without moving anything aside, and every counter holds one
//       and the same value, at least MIN (the last value the writer reported committed). Prints
//       "ok N" with that value and exits 0, or prints what is wrong and exits 1.

#include <sqlite3.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"

namespace {

std::string Key(int k) {
  return "soak.counter" + std::to_string(k);
}

std::unique_ptr<eng::Engine> StartEngine(const std::string& dir) {
  eng::EngineOptions o;
  o.headless = true;
  o.dataDir = dir;
  o.prefsBackend = eng::MakeSqlitePrefsBackend(dir + "/prefs.db");
  return std::make_unique<eng::Engine>(std::move(o));
}

int Write(const std::string& dir, int keys) {
  auto engine = StartEngine(dir);
  int32_t value = eng::PlayerPrefs::GetInt(Key(0), 0);
  for (;;) {
    ++value;
    for (int k = 0; k < keys; ++k) eng::PlayerPrefs::SetInt(Key(k), value);
    eng::PlayerPrefs::SetString("soak.note", "frame " + std::to_string(value));
    engine->Step(1.0f / 60.0f);  // the frame ends with the store's commit
    if (engine->prefs().PendingCount() != 0) {
      fprintf(stderr, "frame %d: the commit did not go through\n", value);
      return 1;
    }
    std::string line = "committed " + std::to_string(value) + "\n";
    if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      return 1;
  }
}

std::string IntegrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  std::string out = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(s, 0);
      out = t ? reinterpret_cast<const char*>(t) : "";
    } else {
      out = sqlite3_errmsg(db);
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return out;
}

int Check(const std::string& dir, int32_t min, int keys) {
  const std::string path = dir + "/prefs.db";
  std::string problems;
  if (::access(path.c_str(), F_OK) == 0) {
    std::string integrity = IntegrityCheck(path);
    if (integrity != "ok") problems += "integrity check: " + integrity + "\n";
  }
  eng::Log::ClearRecent();
  auto engine = StartEngine(dir);
  for (const char* bad : {"moved it aside", "memory only", "cannot", "damaged"}) {
    if (eng::Log::RecentContains(bad)) problems += std::string("the open logged '") + bad + "'\n";
  }
  const int32_t value = eng::PlayerPrefs::GetInt(Key(0), 0);
  if (value < min) {
    problems += "counter 0 went back: " + std::to_string(value) + " < committed " +
                std::to_string(min) + "\n";
  }
  for (int k = 1; k < keys; ++k) {
    int32_t v = eng::PlayerPrefs::GetInt(Key(k), 0);
    if (v != value) {
      problems += Key(k) + " = " + std::to_string(v) + ", not " + std::to_string(value) +
                  " as counter 0: a frame was split\n";
      break;
    }
  }
  if (value > 0 && eng::PlayerPrefs::GetString("soak.note") != "frame " + std::to_string(value))
    problems += "soak.note = '" + eng::PlayerPrefs::GetString("soak.note") + "'\n";
  engine.reset();
  if (!problems.empty()) {
    fputs(problems.c_str(), stdout);
    return 1;
  }
  printf("ok %d\n", value);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[1] : "";
  eng::Log::SetConsoleLevel(eng::Log::Level::Warn);
  if (mode == "write") return Write(argv[2], argc > 3 ? std::atoi(argv[3]) : 200);
  if (mode == "check" && argc > 3)
    return Check(argv[2], std::atoi(argv[3]), argc > 4 ? std::atoi(argv[4]) : 200);
  fprintf(stderr, "usage: %s write DIR [KEYS] | check DIR MIN [KEYS]\n", argv[0]);
  return 2;
}
