#pragma once
// Runs one of the built command-line tools (tightspot-puzzle, tightspot-levels) with arguments
// and collects its exit status and what it printed.

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace test_support {

struct ToolRun {
  int status = -1;
  std::string output;  // standard output, then standard error when asked for
};

// `tool` is the binary's path; `args` are passed through the shell as written.
inline ToolRun RunTool(const std::string& tool, const std::string& args, bool withErrors = true) {
  ToolRun run;
  std::string command = "'" + tool + "' " + args + (withErrors ? " 2>&1" : " 2>/dev/null");
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace test_support
