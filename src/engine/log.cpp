/*
 * Sends each line to a coloured stderr logger, to a file logger when one is set, and, unless it is
 * a Debug line, to an in-memory ring that Recent and RecentContains search. All of this is one
 * process-wide state behind one mutex. The console logger is made by the first Write, so a level
 * set before that is stored and applied then.
 */
#include "engine/log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <deque>
#include <memory>
#include <mutex>

namespace eng {
namespace {

constexpr size_t kRecentMax = 512;

struct LogState {
  // Not recursive: code that holds it must not call back into Log, or it would deadlock.
  std::mutex mu;
  std::shared_ptr<spdlog::logger> console;
  std::shared_ptr<spdlog::logger> file;
  std::deque<std::string> recent;
  Log::Level consoleLevel = Log::Level::Info;
};

LogState& State() {
  // Built on first use, so other static initialisers can log.
  static LogState s;
  return s;
}

spdlog::level::level_enum ToSpd(Log::Level l) {
  switch (l) {
    case Log::Level::Debug:
      return spdlog::level::debug;
    case Log::Level::Info:
      return spdlog::level::info;
    case Log::Level::Warn:
      return spdlog::level::warn;
    case Log::Level::Error:
      return spdlog::level::err;
  }
  return spdlog::level::info;
}

}  // namespace

void Log::Write(Level level, const std::string& line) {
  auto& s = State();
  std::lock_guard lock(s.mu);  // ad and fetch workers may log too
  if (!s.console) {
    s.console = spdlog::stderr_color_mt("tightspot");
    s.console->set_pattern("%^%L%$ %v");
    s.console->set_level(ToSpd(s.consoleLevel));
  }
  s.console->log(ToSpd(level), line);
  if (s.file) s.file->log(ToSpd(level), line);
  if (level != Level::Debug) {
    s.recent.push_back(line);
    // The 513th line pushes out the oldest.
    if (s.recent.size() > kRecentMax) s.recent.pop_front();
  }
}

void Log::SetConsoleLevel(Level level) {
  auto& s = State();
  std::lock_guard lock(s.mu);
  s.consoleLevel = level;
  if (s.console) s.console->set_level(ToSpd(level));
}

void Log::InitForTests() {
  SetConsoleLevel(Level::Warn);
}

void Log::SetFile(const std::string& path) {
  auto& s = State();
  std::lock_guard lock(s.mu);
  if (s.file) {
    // The logger's name must leave spdlog's registry first, since registering a name twice throws.
    spdlog::drop("tightspot-file");
    s.file.reset();
  }
  if (path.empty()) return;
  try {
    s.file = spdlog::basic_logger_mt("tightspot-file", path);
    s.file->set_pattern("%Y-%m-%d %H:%M:%S.%e %L %v");
    s.file->flush_on(spdlog::level::info);
  } catch (const std::exception&) {
    // A file that can't be opened leaves file output off; console and ring carry on.
    s.file.reset();
  }
}

std::vector<std::string> Log::Recent() {
  auto& s = State();
  std::lock_guard lock(s.mu);
  return {s.recent.begin(), s.recent.end()};
}

void Log::ClearRecent() {
  auto& s = State();
  std::lock_guard lock(s.mu);
  s.recent.clear();
}

bool Log::RecentContains(const std::string& text) {
  auto& s = State();
  std::lock_guard lock(s.mu);
  for (auto& l : s.recent)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace eng
