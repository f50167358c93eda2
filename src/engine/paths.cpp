/*
 * Works out where the game's files live and builds paths inside that dir. ResolveDataDir only
 * chooses a path and MakeDirs creates one; PrepareDataDir runs both and logs the failure of
 * either. A dir takes effect once it is passed to SetDataDir, since neither PrepareDataDir nor
 * MakeTempDataDir stores it. DataPath then joins names to it, and logs an error and returns empty
 * until it is set.
 */
#include "engine/paths.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/log.h"

namespace eng {
namespace fs = std::filesystem;

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string HomeDir() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when the system names no limit, hence the fallback size. pw_dir points into
  // this buffer, so it is copied into the returned string before the buffer goes.
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd pw;
  struct passwd* result = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result &&
      result->pw_dir)
    return result->pw_dir;
  return {};
}

void SetError(std::string* error, std::string msg) {
  if (error) *error = std::move(msg);
}

std::string g_dataDir;

}  // namespace

std::string ResolveDataDir(std::string_view overrideDir, std::string* error) {
  if (!overrideDir.empty()) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(overrideDir), ec);
    // Only the text is tidied, links are not followed: /work/a/../run becomes /work/run. If the
    // path cannot be made absolute, it is tidied as given.
    return (ec ? fs::path(overrideDir) : p).lexically_normal().string();
  }
  // A relative XDG_DATA_HOME is invalid and ignored, as the XDG base dir rules say.
  std::string xdg = Env("XDG_DATA_HOME");
  if (!xdg.empty() && xdg.front() == '/') return (fs::path(xdg) / "tightspot").string();
  std::string home = HomeDir();
  if (home.empty()) {
    SetError(error, "no data dir: neither XDG_DATA_HOME nor HOME is set (use --data-dir DIR)");
    return {};
  }
  return (fs::path(home) / ".local" / "share" / "tightspot").string();
}

bool MakeDirs(const std::string& dir, std::string* error) {
  if (dir.empty()) {
    SetError(error, "cannot create data dir: empty path");
    return false;
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    SetError(error, "cannot create data dir " + dir + ": " + ec.message());
    return false;
  }
  if (!fs::is_directory(dir, ec)) {
    SetError(error, "cannot use data dir " + dir + ": it exists and is not a directory");
    return false;
  }
  return true;
}

std::string PrepareDataDir(std::string_view overrideDir) {
  std::string error;
  std::string dir = ResolveDataDir(overrideDir, &error);
  if (dir.empty() || !MakeDirs(dir, &error)) {
    Log::Error("[Paths] {}", error);
    return {};
  }
  return dir;
}

std::string MakeTempDataDir(std::string* error) {
  std::string base = Env("TMPDIR");
  if (base.empty() || base.front() != '/') base = "/tmp";
  std::string templ = (fs::path(base) / "tightspot-run-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so it needs a writable copy that ends in a null
  // character.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) {
    std::string msg = "cannot create a temporary data dir in " + base + ": " + std::strerror(errno);
    Log::Error("[Paths] {}", msg);
    SetError(error, msg);
    return {};
  }
  return buf.data();
}

std::string DataFile(std::string_view dir, std::string_view name) {
  // A '/' must not get through, as joining an absolute name would replace dir altogether. The
  // length 2 keeps the null character in the searched set; without it the literal would end after
  // '/'.
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    Log::Error("[Paths] '{}' is not a plain file name for the data dir", name);
    return {};
  }
  if (dir.empty()) {
    Log::Error("[Paths] no data dir for '{}'", name);
    return {};
  }
  return (fs::path(dir) / fs::path(name)).string();
}

const std::string& DataDir() {
  return g_dataDir;
}
void SetDataDir(std::string dir) {
  g_dataDir = std::move(dir);
}
std::string DataPath(std::string_view name) {
  return DataFile(g_dataDir, name);
}

}  // namespace eng
