/*
 * Stores yes-or-no answers by permission name, in a text file when there is a data dir and
 * otherwise in a map in memory. Request takes its answer from a setting, then records it;
 * IsGranted only looks up what was recorded. One mutex covers the map, the counter and the file
 * access, and the file is read again on each call instead of being cached.
 */
#include "platform/notifications.h"

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "engine/log.h"
#include "engine/paths.h"
#include "platform/settings.h"

namespace platform {
namespace {

constexpr const char* kFile = "permissions.txt";

std::mutex g_mutex;
std::map<std::string, bool, std::less<>> g_memory;  // answers when there is no data dir
int g_requests = 0;

// A file that cannot be opened yields an empty map, so nothing is granted. When a name occurs
// twice, the later line wins.
std::map<std::string, bool, std::less<>> ReadFile(const std::string& path) {
  std::map<std::string, bool, std::less<>> out;
  std::ifstream in(path);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    if (line.empty()) continue;
    // A line without '=' gets an empty value and is refused by the value test, so `eq` is a real
    // position by the time the name is cut out.
    size_t eq = line.find('=');
    std::string value = eq == std::string::npos ? "" : line.substr(eq + 1);
    if (eq == 0 || (value != "granted" && value != "denied")) {
      eng::Log::Warn("[Notifications] {} line {}: '{}' is not NAME=granted|denied; ignored", path,
                     n, line);
      continue;
    }
    out[line.substr(0, eq)] = value == "granted";
  }
  return out;
}

// Replaces the whole file with the map's entries, so lines that ReadFile ignored are gone after
// the next request.
void WriteFile(const std::string& path, const std::map<std::string, bool, std::less<>>& all) {
  std::ofstream outFile(path, std::ios::trunc);
  for (const auto& [name, granted] : all)
    outFile << name << '=' << (granted ? "granted" : "denied") << '\n';
  if (!outFile) eng::Log::Warn("[Notifications] could not write {}", path);
}

}  // namespace

bool NotificationPermission::IsGranted(std::string_view permission) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::string path = eng::DataDir().empty() ? "" : eng::DataPath(kFile);
  if (path.empty()) {
    auto it = g_memory.find(permission);
    return it != g_memory.end() && it->second;
  }
  auto all = ReadFile(path);
  auto it = all.find(permission);
  // A permission that was never requested counts as not granted.
  return it != all.end() && it->second;
}

bool NotificationPermission::Request(std::string_view permission) {
  std::string answer = Settings::GetString("notifications.answer", "grant");
  if (answer != "grant" && answer != "deny") {
    eng::Log::Warn(
        "[Notifications] setting 'notifications.answer' is '{}', not grant or deny; "
        "taking deny",
        answer);
    answer = "deny";
  }
  bool granted = answer == "grant";
  // Held from the read to the write: two requests at once would otherwise start from the same old
  // file, and one answer would be lost.
  std::lock_guard<std::mutex> lock(g_mutex);
  ++g_requests;
  std::string path = eng::DataDir().empty() ? "" : eng::DataPath(kFile);
  if (path.empty()) {
    g_memory[std::string(permission)] = granted;
  } else {
    auto all = ReadFile(path);
    all[std::string(permission)] = granted;
    WriteFile(path, all);
  }
  eng::Log::Info("[Notifications] permission {} requested: {}", permission,
                 granted ? "granted" : "denied");
  return granted;
}

int NotificationPermission::requestCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_requests;
}

void NotificationPermission::ClearMemory() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_memory.clear();
}

}  // namespace platform
