#pragma once
// The game's log. Messages carry the component tag in brackets where the game has one:
//   eng::Log::Info("[ScreenController] screen {} shown", name);
// Tests can capture recent lines to check that a bad input was reported.

#include <fmt/format.h>

#include <string>
#include <vector>

namespace eng {

class Log {
 public:
  enum class Level { Debug, Info, Warn, Error };

  template <typename... A>
  static void Debug(fmt::format_string<A...> f, A&&... a) {
    Write(Level::Debug, fmt::format(f, std::forward<A>(a)...));
  }
  template <typename... A>
  static void Info(fmt::format_string<A...> f, A&&... a) {
    Write(Level::Info, fmt::format(f, std::forward<A>(a)...));
  }
  template <typename... A>
  static void Warn(fmt::format_string<A...> f, A&&... a) {
    Write(Level::Warn, fmt::format(f, std::forward<A>(a)...));
  }
  template <typename... A>
  static void Error(fmt::format_string<A...> f, A&&... a) {
    Write(Level::Error, fmt::format(f, std::forward<A>(a)...));
  }

  static void Write(Level level, const std::string& line);
  // Console output level (default Info). Tests keep only warnings and errors on the console.
  static void SetConsoleLevel(Level level);
  static void InitForTests();
  // Also append every line to this file (empty path: stop).
  static void SetFile(const std::string& path);

  // The last lines written at Info or above (a small ring, for tests and the debug overlay).
  static std::vector<std::string> Recent();
  static void ClearRecent();
  // Whether a recent line contains the text.
  static bool RecentContains(const std::string& text);
};

}  // namespace eng
