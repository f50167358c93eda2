#include "platform/browser.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <mutex>
#include <thread>

#include "engine/engine.h"
#include "engine/log.h"
#include "platform/settings.h"

extern char** environ;

namespace platform {
namespace {

std::mutex g_mutex;
std::vector<std::string> g_opened;

// What the game's shell-free spawn would not need, but a shell or a launcher script might read:
// quotes, substitutions, redirections, separators, globbing, escapes.
constexpr std::string_view kRefused = "`$;|&<>()\\'\"!*{}^";

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// "browser.record" 1 records only and 0 always spawns; unset, a run without a window records.
bool RecordOnly() {
  if (Settings::Has("browser.record")) return Settings::GetNumber("browser.record", 1.0) != 0.0;
  eng::Engine* e = eng::Engine::Current();
  return !e || e->headless();
}

bool Spawn(const std::string& url) {
  std::string program = Settings::GetString("browser.command", "xdg-open");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    eng::Log::Warn("[Browser] could not start '{}' for {}: error {}", program, url, rc);
    return false;
  }
  // The launcher returns at once; reap it off the main thread so no zombie is left.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace

std::string Browser::Check(std::string_view url) {
  if (url.empty()) return "the address is empty";
  for (unsigned char c : url) {
    if (c <= 0x20 || c >= 0x7f) return "the address holds a space, a control or a non-ASCII byte";
    if (kRefused.find(static_cast<char>(c)) != std::string_view::npos)
      return std::string("the address holds '") + static_cast<char>(c) + "'";
  }
  size_t colon = url.find(':');
  if (colon == std::string_view::npos) return "the address has no scheme";
  std::string scheme = Lower(url.substr(0, colon));
  if (scheme != "http" && scheme != "https")
    return "the scheme '" + scheme + "' is not http or https";
  std::string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return "the address has no '//' after its scheme";
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return "the address carries user info";
  std::string_view host = authority;
  if (!host.empty() && host.front() == '[') {
    size_t close = host.find(']');
    if (close == std::string_view::npos) return "the address has an unclosed '['";
    host = host.substr(0, close + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  if (host.empty()) return "the address has no host";
  return {};
}

bool Browser::Open(std::string_view url) {
  std::string why = Check(url);
  if (!why.empty()) {
    eng::Log::Warn("[Browser] refused to open '{}': {}", url, why);
    return false;
  }
  std::string u(url);
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_opened.push_back(u);
  }
  if (RecordOnly()) {
    eng::Log::Info("[Browser] open {} (recorded, not opened: no window)", u);
    return true;
  }
  eng::Log::Info("[Browser] open {}", u);
  return Spawn(u);
}

bool Browser::OpenSetting(std::string_view key) {
  std::string url = Settings::GetString(key);
  if (url.empty()) {
    eng::Log::Warn("[Browser] no address is set for '{}' (a settings file gives it)", key);
    return false;
  }
  return Open(url);
}

std::vector<std::string> Browser::Opened() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_opened;
}

void Browser::Clear() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_opened.clear();
}

}  // namespace platform
