// The preference store's file: whatever bytes lie at prefs.db when the game starts (a damaged
// disk, a foreign file, a half-written page). Opening it must never crash or hang: the store
// loads, salvages or sets the file aside, and hands back plain values.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/log.h"
#include "engine/prefs.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrefix = "tightspot-fuzz-prefs-";

// One dir per fuzzing process. libFuzzer ends a timed run without running exit handlers, so a
// new process clears the dirs of earlier ones that are gone.
const fs::path& Dir() {
  static const fs::path dir = fs::temp_directory_path() / (kPrefix + std::to_string(getpid()));
  return dir;
}

void ClearStaleDirs() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::temp_directory_path(), ec)) {
    std::string name = e.path().filename().string();
    if (name.rfind(kPrefix, 0) != 0) continue;
    pid_t pid = static_cast<pid_t>(std::atol(name.c_str() + std::strlen(kPrefix)));
    if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) fs::remove_all(e.path(), ec);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every input is reported as damaged or foreign; the console would drown the fuzzer's own.
  eng::Log::SetConsoleLevel(eng::Log::Level::Error);
  ClearStaleDirs();
  std::error_code ec;
  fs::create_directories(Dir(), ec);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path dir = Dir();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);
  const fs::path db = dir / "prefs.db";
  {
    std::ofstream f(db, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // The store loads (or salvages) everything when it opens; then the game writes and reads.
  eng::PrefsStore store(eng::MakeSqlitePrefsBackend(db.string()));
  store.SetInt("FuzzKey", 7);
  store.CommitFrame();
  if (store.GetInt("FuzzKey") != 7) __builtin_trap();
  return 0;
}
