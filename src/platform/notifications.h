#pragma once
// Stand-in for the operating system's notification permission. A desktop has no permission
// prompt: the answer a request gets comes from the setting "notifications.answer" ("grant", the
// default, or "deny") and is stored in "permissions.txt" in the data dir, one "NAME=granted" or
// "NAME=denied" line per permission, so that a later launch finds it granted as a phone would.
// Without a data dir the answer lives for the process only.

#include <string>
#include <string_view>

namespace platform {

class NotificationPermission {
 public:
  NotificationPermission() = delete;

  static constexpr std::string_view kPostNotifications = "android.permission.POST_NOTIFICATIONS";

  static bool IsGranted(std::string_view permission);
  // Asks for the permission; returns the answer (also stored and logged).
  static bool Request(std::string_view permission);
  // Requests made in this process.
  static int requestCount();
  // Forgets the answers kept for the process (not the file).
  static void ClearMemory();
};

}  // namespace platform
