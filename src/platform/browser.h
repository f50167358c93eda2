#pragma once
// Stand-in for the system browser. Only plain web addresses open: http or https, a host, no
// user info ("https://name:secret@host") and none of the characters a shell or xdg-open's own
// script gives a meaning to (a query that needs one percent-encodes it). An accepted address
// opens through a direct spawn of xdg-open (no shell in between); anything else is refused with
// a log line. Every accepted address is recorded, and a headless run (play scripts, tests) or the
// setting "browser.record" = 1 records only, so that no window opens.
//
// Settings: "browser.record" (1: record, never spawn; 0: spawn also without a window),
// "browser.command" (the program to spawn instead of xdg-open, looked up on PATH; it gets the
// address as its only argument).

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Browser {
 public:
  Browser() = delete;

  // Empty when `url` may be opened, else why not ("the scheme 'file' is not http or https").
  static std::string Check(std::string_view url);
  // Opens (or records) `url`; false, with a log line, when it is refused or the spawn failed.
  static bool Open(std::string_view url);
  // Opens the address the setting `key` holds ("links.privacy"); an unset key is logged.
  static bool OpenSetting(std::string_view key);

  // The addresses accepted in this process, oldest first; Clear forgets them.
  static std::vector<std::string> Opened();
  static void Clear();
};

}  // namespace platform
